#pragma once
// The two ways a turn goes through the records that can win, shared by the
// scoring stage: along the records of the rarer lists, testing each against all
// lists, or by counting every record's matched words at once in bit planes.

#include "engine/score_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {
class RecordList;
}

namespace ilvea::scoring {

inline std::int32_t lengthPenalty(std::size_t inputLength, std::uint32_t questionLength) {
    const auto d =
        static_cast<std::int64_t>(inputLength) - static_cast<std::int64_t>(questionLength);
    return (d > 1 || d < -1) ? -5 : 0;
}

// A sorted record list worth `points` to each of its records, walked for records
// asked in ascending order.
struct Cursor {
    std::span<const std::uint32_t> records;
    std::size_t at = 0;
    std::int32_t points = 0;
    // For a common word, a bit per record: testing is then one load.
    const std::vector<std::uint64_t>* bits = nullptr;

    // Whether `record` is in the list; skips ahead by galloping.
    bool holds(std::uint32_t record) {
        if (bits)
            return ((*bits)[record >> 6] >> (record & 63)) & 1;
        const std::span<const std::uint32_t> list = records;
        if (at < list.size() && list[at] < record) {
            std::size_t step = 1;
            while (at + step < list.size() && list[at + step] < record)
                step *= 2;
            const auto first = list.begin() + static_cast<std::ptrdiff_t>(at + step / 2);
            const auto last =
                list.begin() + static_cast<std::ptrdiff_t>(std::min(at + step, list.size()));
            at = static_cast<std::size_t>(std::lower_bound(first, last, record) - list.begin());
        }
        return at < list.size() && list[at] == record;
    }
};

// The best score seen so far (at least 1) and the records that reach it, in the
// order they were considered.
struct BestRecords {
    std::int32_t best = 1;
    std::vector<std::uint32_t> records;

    void consider(std::uint32_t record, std::int32_t score) {
        if (score > best) {
            best = score;
            records.clear();
        }
        if (score == best)
            records.push_back(record);
    }
};

// Scores, in ascending order, every record of the union of the `stream` lists
// within [first, end), testing each against all `lists`, and at most `limit` of
// them. A record stops being tested as soon as even all its remaining lists could
// not lift it to the best score seen so far, or to `floor`, a score the winners
// are known to reach.
void scoreStream(const std::vector<std::span<const std::uint32_t>>& stream,
                 std::vector<Cursor> lists, std::uint32_t first, std::uint32_t end,
                 std::size_t limit, std::int32_t floor, const ScoreIndex& index,
                 std::size_t inputLength, BestRecords& best);

// Scores every record in [first, end) that holds enough of the input's words to
// reach the best score: the words' lists are added up in bit planes, 64 records at
// a time, and only the records whose count, with the bonuses they hold, can still
// win are scored in full. `words` are worth 10 points per occurrence in the input,
// the subject's records 6 and the "$v" records 1 (either list may be empty).
// Records that hold no word are not looked at, so `floor`, a score the winners
// are known to reach, must be above what the bonuses alone give.
void scoreByWordCounts(const std::vector<Cursor>& words,
                       std::span<const std::uint32_t> subjectRecords,
                       std::span<const std::uint32_t> markedRecords, std::uint32_t first,
                       std::uint32_t end, std::int32_t floor, const ScoreIndex& index,
                       std::size_t inputLength, BestRecords& best);

// An input word and what a record whose question text holds it gains.
struct WordPoints {
    std::string_view word;
    std::int32_t points = 0;
};

// Scores every record in [first, end) in one pass over their lines, without the
// index: their question texts' words, "$v" and `subject` (which all history slots
// hold from record 5 on). For a turn right after a load, when building the index
// would cost more than the turn.
void scoreByScanning(const RecordList& data, const std::vector<WordPoints>& words,
                     const std::string& subject, std::uint32_t first, std::uint32_t end,
                     std::size_t inputLength, BestRecords& best);

} // namespace ilvea::scoring
