#include "engine/unicode_case.h"

#include <algorithm>
#include <cstdint>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace ilvea {

namespace {

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

// Length in bytes of the valid code point at `at`, or 0 when the bytes there are not valid UTF-8.
std::size_t codePointLength(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // ICU's macros take 32-bit offsets; a code point is never longer than 4 bytes.
    const std::size_t window = std::min<std::size_t>(text.size() - at, 4);
    std::int32_t offset = 0;
    UChar32 codePoint = 0;
    U8_NEXT(bytes + at, offset, static_cast<std::int32_t>(window), codePoint);
    return codePoint < 0 ? 0 : static_cast<std::size_t>(offset);
}

} // namespace

std::string upperFirst(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const std::size_t first = codePointLength(utf8, 0);
    if (first == 0)
        return std::string(utf8);
    std::string out = toUtf8(fromUtf8(utf8.substr(0, first)).toUpper(icu::Locale::getRoot()));
    out.append(utf8.substr(first));
    return out;
}

std::string lowerFull(std::string_view utf8) {
    // Valid runs are lower-cased as wholes (so context such as a final sigma is
    // seen); invalid bytes are copied through untouched, never replaced.
    std::string out;
    out.reserve(utf8.size());
    std::size_t runStart = 0;
    std::size_t at = 0;
    auto flushRun = [&] {
        if (at > runStart)
            out.append(toUtf8(
                fromUtf8(utf8.substr(runStart, at - runStart)).toLower(icu::Locale::getRoot())));
    };
    while (at < utf8.size()) {
        const std::size_t length = codePointLength(utf8, at);
        if (length > 0) {
            at += length;
            continue;
        }
        flushRun();
        out.push_back(utf8[at]);
        ++at;
        runStart = at;
    }
    flushRun();
    return out;
}

} // namespace ilvea
