#pragma once
// Chooses, turn by turn, how the records that can win are found: a scan over
// every record, or through the score index along the rarer record lists or by
// counting every record's matched words at once. Whichever it chooses, the
// best records and their score are those of scoring every record afresh.

#include "search/best_records.h"
#include "search/index_build.h"
#include "search/query.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ilvea {

class RecordList;

class Planner {
public:
    // How a turn goes through the records that can win. Automatic picks the
    // cheapest for each turn; the others are there so that tests can hold them
    // all to the same results. Scan goes over every record without the index;
    // Hashes through the records' question hashes, made in the turn if need be,
    // following their holders' lists; HashesBeforeLists through the hashes as a
    // turn walks them before the lists are there.
    enum class Walk { Automatic, RecordLists, WordCounts, Scan, Hashes, HashesBeforeLists };
    void setWalk(Walk walk) { walk_ = walk; }
    // See IndexBuild::kLargestIndexedText.
    void setLargestIndexedText(std::uint64_t bytes) { build_.setLargestIndexedText(bytes); }
    Walk walk() const { return walk_; }

    // Scores the records [first, end) of `data` against `query` into `best`, every
    // one of them seeing the query's subject in all history slots. Brings `index`
    // up to date with `data` first, unless this turn scans instead.
    void score(ScoreIndex& index, const RecordList& data, const Query& query, std::uint32_t first,
               std::uint32_t end, BestRecords& best);

    // Right after `data` was loaded or replaced: makes room for the learning of
    // many turns and starts building its index aside, so that the first turns
    // need not wait for it.
    void prepare(const ScoreIndex& index, RecordList& data,
                 const std::optional<KeptIndex>& kept = std::nullopt);
    // The index of all of `data`, up to date, when there is one: for keeping it
    // in a file. A build of it still running is waited for when it is judged to
    // need no more than `wait` (or cannot be judged yet), and then at most that long.
    const ScoreIndex* finishedIndex(ScoreIndex& index, const RecordList& data,
                                    std::chrono::nanoseconds wait = std::chrono::nanoseconds(0));
    // Waits for the index being built aside, if any (the next turn then uses it).
    void waitForIndex() { build_.wait(); }
    // Waits a little for the index being built aside, after a load of `records`
    // that took `loading`: a turn that comes at once would otherwise scan. For
    // the greeting, which can come a little later without anyone noticing.
    void giveIndexAHeadStart(std::chrono::nanoseconds loading, std::size_t records);
    // Lets go of `index` and of any build of it, giving their memory back to the
    // system; prepare() or the next turn builds it again.
    void dropIndex(ScoreIndex& index);

private:
    // How a turn over `data` goes through its records: through the index, the
    // question hashes, or by scanning them. Automatic turns use the hashes made
    // first by the build aside (scanning while there are none) until the index,
    // built aside, is ready, and then take it over.
    enum class Way { Index, Hashes, Scan };
    // Whether the walk is forced through hashes the planner makes itself.
    bool walksOwnHashes() const {
        return walk_ == Walk::Hashes || walk_ == Walk::HashesBeforeLists;
    }
    Way chooseWay(ScoreIndex& index, const RecordList& data);
    // The question hashes of `data` for a Hashes walk, made now when need be.
    const QuestionHashes& ownHashes(const RecordList& data);

    void scoreThroughIndex(ScoreIndex& index, const RecordList& data, const Query& query,
                           std::uint32_t first, std::uint32_t end, BestRecords& best);

    // Whether waiting for the index being built aside and then walking it is
    // judged quicker than a scan of `records` records.
    bool waitingIsQuicker(std::size_t records) const;
    // Makes the finished index of `data` built aside, if there is one, `index`.
    bool tookBuiltIndex(ScoreIndex& index, const RecordList& data);
    // What a scan of `records` records is expected to take.
    std::chrono::nanoseconds scanTime(std::size_t records) const;

    Walk walk_ = Walk::Automatic;
    IndexBuild build_;
    // What the last long scan took a record, in wall time; 0 before one was timed.
    double scanNanosPerRecord_ = 0;
    // A Hashes walk's question hashes, and the content they are of.
    QuestionHashes ownHashes_;
    std::optional<std::uint64_t> ownHashesOf_;
    // A padded copy of a line, when the subject needs one to be looked for.
    std::string padded_;
};

} // namespace ilvea
