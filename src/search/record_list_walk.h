#pragma once
// The walk along the records of the rarer lists, testing each against all lists.

#include "search/best_records.h"
#include "search/cursor.h"
#include "search/score_index.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ilvea::scoring {

// Scores, in ascending order, every record of the union of the `stream` lists
// within [first, end), testing each against all `lists`, and at most `limit` of
// them. A record stops being tested as soon as even all its remaining lists could
// not lift it to the best score seen so far, or to `floor`, a score the winners
// are known to reach.
void scoreStream(const std::vector<std::span<const std::uint32_t>>& stream,
                 std::vector<Cursor> lists, std::uint32_t first, std::uint32_t end,
                 std::size_t limit, std::int32_t floor, const ScoreIndex& index,
                 std::size_t inputLength, BestRecords& best);

} // namespace ilvea::scoring
