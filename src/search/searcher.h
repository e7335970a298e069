#pragma once
// The door to the search: finds the records of a memory that score best
// against a query, the same records and score as scoring every one of them
// afresh, in milliseconds at millions of records. It owns whatever index and
// background work that takes.

#include "search/best_records.h"
#include "search/query.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ilvea {

class RecordList;
class ScoreRule;

class Searcher {
public:
    // How a turn goes through the records. Automatic is the program's; the
    // others let tests hold every way to the same results. Scan reads every
    // line; Hashes walks question hashes the searcher makes in the turn.
    enum class Walk { Automatic, Scan, Hashes };

    Searcher();
    ~Searcher();
    Searcher(Searcher&&) noexcept;
    Searcher& operator=(Searcher&&) noexcept;
    // A copy walks as the original does, and makes its own index when asked.
    Searcher(const Searcher& other);
    Searcher& operator=(const Searcher& other);

    void setWalk(Walk walk);

    // Right after `records` were loaded or replaced (their load took
    // `loading`, zero when they were not read now): starts the index's making
    // aside, and gives it a head start of a fraction of a second, which the
    // greeting that follows a load hides.
    void prepare(RecordList& records, std::chrono::nanoseconds loading);

    // A turn's scoring of the records [0, end): the first ones see the subject
    // history `history` of earlier turns, one slot shifted per record; from
    // the last history slot on, every record sees the query's subject in all.
    BestRecords scoreTurn(const RecordList& records, const Query& query,
                          const std::array<std::string, 6>& history, std::size_t end);

    // Scores the records [first, end) against `query` into `best`, each of them
    // seeing the query's subject in every history slot.
    void score(const RecordList& records, const Query& query, std::uint32_t first,
               std::uint32_t end, BestRecords& best);

    // Whether a turn over `records` would start at once. While their index is
    // being made aside (started by this call when it was due) it would wait for
    // it; a caller that must stay responsive asks again a little later.
    bool readyForTurn(const RecordList& records);

    // Lets go of the index and its background work, giving their memory back
    // to the system; the next prepare() or turn makes it again.
    void release();

    // Waits for the background work, if any. For tests and benchmarks.
    void waitUntilIdle();

private:
    void scoreWith(const RecordList& records, const ScoreRule& rule, std::uint32_t first,
                   std::uint32_t end, BestRecords& best);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ilvea
