#pragma once
#include <string>
#include <string_view>

namespace ilvea {

// Upper-cases the first code point with full Unicode case mapping; the rest of
// the bytes stay exactly as they are.
std::string upperFirst(std::string_view utf8);

// Lower-cases the whole text with full Unicode case mapping. Bytes that are not
// valid UTF-8 are kept as they are.
std::string lowerFull(std::string_view utf8);

} // namespace ilvea
