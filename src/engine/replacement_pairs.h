#pragma once
#include "engine/conversation.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ilvea {

// The longest input the replacement pairs may grow a message to. Pairs such as
// "a = aa" double the text with every line; without a bound a few of them
// exhaust the memory.
inline constexpr std::size_t kReplacedInputLimit = std::size_t{1} << 20;

// Thrown instead of a replacement that would grow the text past the limit.
class ReplacementGrowthError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Applies the replacement pairs in file order, each a replace-all on the result
// of the one before. Only pairs whose both sides were loaded take part. Throws
// ReplacementGrowthError, before building it, when a pair would make the text
// longer than kReplacedInputLimit.
std::string applyReplacementPairs(const Conversation& c, std::string text);

} // namespace ilvea
