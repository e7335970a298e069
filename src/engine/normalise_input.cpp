#include "engine/normalise_input.h"

#include "engine/replacement_pairs.h"
#include "knowledge/text.h"

namespace ilvea {

std::string normaliseInput(Conversation& c, std::string_view inputBoxText) {
    c.THERESULTS.clear();

    std::string INPUT = trim(lowerAscii(inputBoxText));
    INPUT = applyReplacementPairs(c, std::move(INPUT));
    // One pass only: a run of n spaces keeps ceil(n/2) of them.
    INPUT = replaceAll(INPUT, "  ", " ");
    return " " + trim(INPUT) + " ";
}

} // namespace ilvea
