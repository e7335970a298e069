#include "knowledge/replacements.h"

#include "knowledge/text.h"

#include <cstddef>

namespace ilvea {

ReplacementPair splitReplacementLine(std::string_view line) {
    // Signed arithmetic: the right-hand count goes negative for short lines.
    const auto p = static_cast<std::ptrdiff_t>(position(line, " = "));
    const auto n = static_cast<std::ptrdiff_t>(line.size());
    ReplacementPair pair;
    if (p > 1)
        pair.left = std::string(line.substr(0, static_cast<std::size_t>(p - 1)));
    const std::ptrdiff_t rightLength = n - p - 2;
    if (rightLength >= 1)
        pair.right = std::string(line.substr(static_cast<std::size_t>(n - rightLength)));
    return pair;
}

} // namespace ilvea
