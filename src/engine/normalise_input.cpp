#include "engine/replacement_pairs.h"
#include "engine/score_table.h"
#include "engine/turn.h"
#include "knowledge/text.h"

namespace ilvea {

std::string normaliseInput(Conversation& c, std::string_view inputBoxText) {
    c.THERESULTS.clear();
    ensureScoreForEveryRecord(c);
    const std::size_t loaded = loadedRangeSize(c);
    for (std::size_t INDEX = 0; INDEX < loaded; ++INDEX)
        c.SCORE[INDEX] = 0;

    std::string INPUT = trim(lowerAscii(inputBoxText));
    INPUT = applyReplacementPairs(c, std::move(INPUT));
    // One pass only: a run of n spaces keeps ceil(n/2) of them.
    INPUT = replaceAll(INPUT, "  ", " ");
    return " " + trim(INPUT) + " ";
}

} // namespace ilvea
