#pragma once
// Decoding of text files that start with a UTF-16 byte-order mark.

#include <optional>
#include <string>
#include <string_view>

namespace ilvea {

// When `fileBytes` starts with a UTF-16 byte-order mark (FF FE little-endian,
// FE FF big-endian), the text after the mark as UTF-8; otherwise nullopt.
// Unpaired surrogates and a dangling last byte become U+FFFD.
std::optional<std::string> decodeUtf16WithMark(std::string_view fileBytes);

} // namespace ilvea
