#include "engine/replacement_pairs.h"

#include "knowledge/text.h"

#include <algorithm>
#include <string_view>

namespace ilvea {

namespace {

// The length `text` has after replacing every `from` (left to right, not
// overlapping) by `to`.
std::size_t lengthAfterReplacing(std::string_view text, std::string_view from,
                                 std::string_view to) {
    if (from.empty() || to.size() <= from.size())
        return text.size();
    std::size_t hits = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, at + from.size()))
        ++hits;
    return text.size() + hits * (to.size() - from.size());
}

} // namespace

std::string applyReplacementPairs(const Conversation& c, std::string text) {
    // The three lists are filled together; a shorter side list must never be read past its end.
    const std::size_t pairs =
        std::min({c.REPLACEMENTS.size(), c.REPLACEMENTSA.size(), c.REPLACEMENTSB.size()});
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::size_t grown =
            lengthAfterReplacing(text, c.REPLACEMENTSA[i], c.REPLACEMENTSB[i]);
        if (grown > kReplacedInputLimit && grown > text.size())
            throw ReplacementGrowthError(
                "The replacement \"" + c.REPLACEMENTSA[i] + "\" by \"" + c.REPLACEMENTSB[i] +
                "\" in replacements.txt (line " + std::to_string(i + 1) +
                ") would make the message longer than 1 MiB; the message was not answered.");
        text = replaceAll(text, c.REPLACEMENTSA[i], c.REPLACEMENTSB[i]);
    }
    return text;
}

} // namespace ilvea
