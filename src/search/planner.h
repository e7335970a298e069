#pragma once
// Chooses, turn by turn, how the records that can win are found: a scan over
// every record, or through the score index along the rarer record lists or by
// counting every record's matched words at once. Whichever it chooses, the
// best records and their score are those of scoring every record afresh.

#include "search/best_records.h"
#include "search/query.h"

#include <cstdint>
#include <string>

namespace ilvea {

class RecordList;
class ScoreIndex;

class Planner {
public:
    // How a turn goes through the records that can win. Automatic picks the
    // cheapest for each turn; the others are there so that tests can hold them
    // all to the same results. Scan goes over every record without the index.
    enum class Walk { Automatic, RecordLists, WordCounts, Scan };
    void setWalk(Walk walk) { walk_ = walk; }
    Walk walk() const { return walk_; }

    // Scores the records [first, end) of `data` against `query` into `best`, every
    // one of them seeing the query's subject in all history slots. Brings `index`
    // up to date with `data` first, unless this turn scans instead.
    void score(ScoreIndex& index, const RecordList& data, const Query& query, std::uint32_t first,
               std::uint32_t end, BestRecords& best);

private:
    // Whether a turn over `data` had better scan its records than use the index.
    // Building the index costs several scans, which pays only from the second
    // turn over the same content: so the first turn after a load scans, and the
    // next one builds the index.
    bool scanInstead(const ScoreIndex& index, const RecordList& data);

    void scoreThroughIndex(ScoreIndex& index, const RecordList& data, const Query& query,
                           std::uint32_t first, std::uint32_t end, BestRecords& best);

    Walk walk_ = Walk::Automatic;
    // The content that a turn last scanned instead of building the index for it.
    std::uint64_t scannedGeneration_ = 0;
    // A padded copy of a line, when the subject needs one to be looked for.
    std::string padded_;
};

} // namespace ilvea
