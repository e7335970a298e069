#pragma once
#include <string>
#include <string_view>

namespace ilvea {

struct ReplacementPair {
    std::string left;
    std::string right;
};

// Splits a replacements.txt line at its first " = " by bytes: p = 1-based
// position of " = " (0 when none), n = length; left = first p-1 bytes (empty when
// p <= 1), right = last n-p-2 bytes (empty when that is below 1).
ReplacementPair splitReplacementLine(std::string_view line);

} // namespace ilvea
