#include "engine/replacement_pairs.h"

#include "knowledge/text.h"

#include <algorithm>

namespace ilvea {

std::string applyReplacementPairs(const Conversation& c, std::string text) {
    // The three lists are filled together; a shorter side list must never be read past its end.
    const std::size_t pairs =
        std::min({c.REPLACEMENTS.size(), c.REPLACEMENTSA.size(), c.REPLACEMENTSB.size()});
    for (std::size_t i = 0; i < pairs; ++i)
        text = replaceAll(text, c.REPLACEMENTSA[i], c.REPLACEMENTSB[i]);
    return text;
}

} // namespace ilvea
