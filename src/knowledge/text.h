#pragma once
// Byte-string helpers with one meaning everywhere in the program.
// Texts are UTF-8 held as bytes; lengths and positions count bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace ilvea {

// Removes every leading and trailing byte whose code is 32 or less.
std::string trim(std::string_view text);

// Case-sensitive, left to right, non-overlapping; inserted text is not searched
// again. An empty search text changes nothing.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Case-sensitive search; the empty text is contained in nothing.
bool contains(std::string_view text, std::string_view what);

// 1-based position of the first occurrence, 0 when there is none (or `what` is empty).
std::size_t position(std::string_view text, std::string_view what);

// Lower-cases the ASCII capitals A to Z only; every other byte stays.
std::string lowerAscii(std::string_view text);

// Each CR and each LF becomes one space, so that the text stays one line of a
// line-based file however it was typed.
std::string asOneLine(std::string text);

} // namespace ilvea
