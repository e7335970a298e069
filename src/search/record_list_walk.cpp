#include "search/record_list_walk.h"

#include "search/score_rule.h"

#include <algorithm>

namespace ilvea::scoring {

void scoreStream(const std::vector<std::span<const std::uint32_t>>& stream,
                 std::vector<Cursor> lists, std::uint32_t first, std::uint32_t end,
                 std::size_t limit, std::int32_t floor, const ScoreIndex& index,
                 std::size_t inputLength, BestRecords& best) {
    // Rarest first: a record that lacks them is given up soonest.
    std::sort(lists.begin(), lists.end(),
              [](const Cursor& a, const Cursor& b) { return a.records.size() < b.records.size(); });
    std::int32_t allPoints = 0;
    for (const Cursor& cursor : lists)
        allPoints += cursor.points;

    std::vector<std::size_t> heads;
    for (const auto list : stream)
        heads.push_back(static_cast<std::size_t>(std::lower_bound(list.begin(), list.end(), first) -
                                                 list.begin()));
    for (std::size_t scored = 0; scored < limit; ++scored) {
        std::uint32_t next = end;
        for (std::size_t k = 0; k < stream.size(); ++k)
            if (heads[k] < stream[k].size())
                next = std::min(next, stream[k][heads[k]]);
        if (next >= end)
            return;
        for (std::size_t k = 0; k < stream.size(); ++k)
            if (heads[k] < stream[k].size() && stream[k][heads[k]] == next)
                ++heads[k];
        std::int32_t score = 0;
        std::int32_t untested = allPoints;
        bool hopeless = false;
        for (Cursor& cursor : lists) {
            if (score + untested < std::max(best.best, floor)) {
                hopeless = true;
                break;
            }
            untested -= cursor.points;
            if (cursor.holds(next))
                score += cursor.points;
        }
        if (!hopeless)
            best.consider(
                next, score + score_rule::lengthPenalty(inputLength, index.questionLength(next)));
    }
}

} // namespace ilvea::scoring
