/*
 * Prices the ways a walk may pass records by and picks the cheapest. ListSizes turns the hash
 * counts into list lengths; cheapestPlan then tries the combinations of followed lists, takes from
 * mostBonusOutside what an unlisted record could gain, and leaves out common words while that
 * bound stays below the best score.
 */
#include "search/max_score.h"

#include "search/question_hashes.h"
#include "search/score_rule.h"

#include <algorithm>

namespace ilvea {

ListSizes::ListSizes(const ScoreRule& rule, const QuestionHashes& hashes,
                     const std::vector<WordPoints>& byRecords)
    : holdersFrom(byRecords.size() + 1, 0), records(hashes.size()) {
    // Summed from the rarest word back, so that each entry covers its own word and all rarer ones:
    // counts 50, 20, 5 give 75, 25, 5, 0.
    for (std::size_t w = byRecords.size(); w-- > 0;)
        holdersFrom[w] =
            holdersFrom[w + 1] + hashes.recordsWith(QuestionHashes::hashOf(byRecords[w].word));
    const std::uint16_t keyHash =
        rule.keyed() ? QuestionHashes::subjectKeyHashOf(rule.subjectKey()) : 0;
    for (const QuestionHashes::Part& part : hashes.parts()) {
        for (std::size_t code = 0; code < part.lengthCounts.size(); ++code)
            if (rule.penaltyOf(static_cast<std::uint8_t>(code)) == 0)
                near += part.lengthCounts[code];
        if (rule.keyed())
            key += part.subjectKeyHoldersOf(keyHash).size();
        marked += part.marked.size();
    }
}

std::int32_t mostBonusOutside(const ScoreRule& rule, const Follow& follow) {
    std::int32_t most = 0;
    // Flag combinations that a followed list accounts for are passed over; 0 is tried whatever is
    // followed.
    for (std::uint8_t flags = 0; flags < 4; ++flags)
        if (!(follow.key && (flags & ScoreRule::kHoldsSubjectEnding)) &&
            !(follow.marked && (flags & ScoreRule::kMayHoldMarker)))
            most = std::max(most, rule.bonusOf(flags));
    return most;
}

Plan cheapestPlan(const ScoreRule& rule, const ListSizes& sizes,
                  const std::vector<WordPoints>& byRecords, std::int32_t best) {
    // Following the near records is a pass over the stretch's length codes
    // (many at a time) and a look at each near one's lists.
    const std::size_t nearCost = 4 * sizes.near + sizes.records / 8;
    Plan cheapest;
    std::size_t leastCost = SIZE_MAX;
    for (unsigned options = 0; options < 8; ++options) {
        Plan plan;
        plan.everything = false;
        plan.follow = {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
        if (plan.follow.key && !rule.keyed())
            continue;
        // The most a record outside the lists followed gains from what is not followed.
        std::int32_t outside = mostBonusOutside(rule, plan.follow) +
                               (plan.follow.near ? score_rule::kLengthPenalty : 0);
        if (outside >= best)
            continue;
        // Strictly below, since a record that ties with the best must still be found. With best
        // 10, outside 2 and points 3, 3, 5 the bound goes to 5, then 8; the third word would make
        // it 13 and stays followed.
        while (plan.common < byRecords.size() &&
               outside + std::max(byRecords[plan.common].points, 0) < best)
            outside += std::max(byRecords[plan.common++].points, 0);
        std::size_t cost = sizes.holdersFrom[plan.common];
        if (plan.follow.near)
            cost += nearCost;
        if (plan.follow.key)
            cost += sizes.key;
        if (plan.follow.marked)
            cost += sizes.marked;
        if (cost < leastCost) {
            leastCost = cost;
            cheapest = plan;
        }
    }
    // Still the default plan, which goes through everything, when no combination kept the bound
    // below `best`.
    return cheapest;
}

} // namespace ilvea
