#include "knowledge/utf16.h"

#include <cstdint>

namespace ilvea {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::string> decodeUtf16WithMark(std::string_view fileBytes) {
    if (fileBytes.size() < 2)
        return std::nullopt;
    const auto b0 = static_cast<unsigned char>(fileBytes[0]);
    const auto b1 = static_cast<unsigned char>(fileBytes[1]);
    bool littleEndian;
    if (b0 == 0xFF && b1 == 0xFE)
        littleEndian = true;
    else if (b0 == 0xFE && b1 == 0xFF)
        littleEndian = false;
    else
        return std::nullopt;

    const std::size_t units = (fileBytes.size() - 2) / 2;
    auto unitAt = [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(fileBytes[2 + 2 * i + (littleEndian ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(fileBytes[2 + 2 * i + (littleEndian ? 1 : 0)]);
        return static_cast<std::uint16_t>(lo | (hi << 8));
    };

    std::string out;
    out.reserve(units * 3 / 2 + 4);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint16_t unit = unitAt(i);
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(i + 1))) {
            const std::uint16_t low = unitAt(++i);
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    if ((fileBytes.size() - 2) % 2 != 0)
        appendUtf8(out, kReplacement);
    return out;
}

} // namespace ilvea
