#pragma once
// The walk that counts every record's matched words at once, in bit planes.

#include "search/best_records.h"
#include "search/cursor.h"
#include "search/score_index.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ilvea::scoring {

// Scores every record in [first, end) that holds enough of the input's words to
// reach the best score: the words' lists are added up in bit planes, 64 records at
// a time, and only the records whose count, with the bonuses they hold, can still
// win are scored in full. `words` are worth their points per occurrence in the
// input, the subject's records the full subject bonus and the "$v" records the
// marker bonus (either list may be empty). Records that hold no word are not
// looked at, so `floor`, a score the winners are known to reach, must be above
// what the bonuses alone give.
void scoreByWordCounts(const std::vector<Cursor>& words,
                       std::span<const std::uint32_t> subjectRecords,
                       std::span<const std::uint32_t> markedRecords, std::uint32_t first,
                       std::uint32_t end, std::int32_t floor, const ScoreIndex& index,
                       std::size_t inputLength, BestRecords& best);

} // namespace ilvea::scoring
