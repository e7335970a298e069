#include "knowledge/memory_file_codec.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>

namespace ilvea::memory_file {

namespace {

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("cannot open the ") + name +
                                 " converter: " + u_errorName(status));
    return converter;
}

// ICU's converters substitute U+FFFD for every unpaired surrogate. Only whole
// units go through them: ICU would fold a dangling last byte into a lone lead
// surrogate before it, and each of the two is its own U+FFFD.
std::string utf8FromUtf16(std::string_view units, Mark mark) {
    const std::size_t whole = units.size() / 2 * 2;
    std::string out(whole / 2 * 3 + kReplacement.size(), '\0');
    const Converter from = openConverter(
        mark == Mark::utf16LittleEndian || mark == Mark::utf16LittleEndianUnmarked ? "UTF-16LE"
                                                                                   : "UTF-16BE");
    const Converter to = openConverter("UTF-8");
    char* target = out.data();
    const char* source = units.data();
    UErrorCode status = U_ZERO_ERROR;
    // Each unit becomes at most three bytes (a surrogate pair four for two), so
    // `out` is large enough for a single pass.
    ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source,
                   units.data() + whole, nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("cannot decode UTF-16: ") + u_errorName(status));
    out.resize(static_cast<std::size_t>(target - out.data()));
    if (whole < units.size())
        out.append(kReplacement);
    return out;
}

} // namespace

Mark markOf(std::string_view fileBytes) {
    if (fileBytes.starts_with(kUtf8Mark))
        return Mark::utf8;
    if (fileBytes.starts_with(kUtf16LittleEndianMark))
        return Mark::utf16LittleEndian;
    if (fileBytes.starts_with(kUtf16BigEndianMark))
        return Mark::utf16BigEndian;
    // Text in UTF-8 holds no zero bytes. In UTF-16 every ASCII character (letters,
    // digits, the spaces of any script) has one, always on the same side of its pair.
    const std::string_view sample = fileBytes.substr(0, kMarkSample);
    std::size_t zeroEven = 0, zeroOdd = 0;
    for (std::size_t i = 0; i < sample.size(); ++i)
        if (sample[i] == '\0')
            ++(i % 2 == 0 ? zeroEven : zeroOdd);
    const std::size_t pairs = sample.size() / 2;
    const auto oneSided = [pairs](std::size_t zeros, std::size_t otherSide) {
        return otherSide == 0 && zeros >= 2 && zeros * 16 >= pairs;
    };
    if (oneSided(zeroOdd, zeroEven))
        return Mark::utf16LittleEndianUnmarked;
    if (oneSided(zeroEven, zeroOdd))
        return Mark::utf16BigEndianUnmarked;
    return Mark::none;
}

std::size_t markSize(Mark mark) {
    switch (mark) {
    case Mark::none:
    case Mark::utf16LittleEndianUnmarked:
    case Mark::utf16BigEndianUnmarked:
        return 0;
    case Mark::utf8:
        return kUtf8Mark.size();
    case Mark::utf16LittleEndian:
    case Mark::utf16BigEndian:
        return kUtf16LittleEndianMark.size();
    }
    return 0;
}

std::string_view textOf(std::string_view fileBytes, Mark mark, std::string& decoded) {
    fileBytes.remove_prefix(markSize(mark));
    if (!isUtf16(mark))
        return fileBytes;
    decoded = utf8FromUtf16(fileBytes, mark);
    return decoded;
}

std::string withLfBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    LineSplitter splitter;
    splitter.feed(
        text, [&](std::string_view line) { out.append(line); }, [&] { out.push_back('\n'); });
    return out;
}

std::string fileFormOfText(std::string_view text, bool utf8Mark) {
    // One pass to count the breaks so that the result is sized once, one to copy.
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::size_t breaks = 0;
    for (const char* at = begin;
         at != end && (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr;
         ++at)
        ++breaks;
    const std::size_t markBytes = utf8Mark ? kUtf8Mark.size() : 0;
    std::string out(markBytes + text.size() + breaks * (kLineEnd.size() - 1), '\0');
    char* write = out.data();
    if (utf8Mark)
        write = std::copy(kUtf8Mark.begin(), kUtf8Mark.end(), write);
    const char* read = begin;
    for (const char* lf;
         read != end &&
         (lf = static_cast<const char*>(std::memchr(read, '\n', end - read))) != nullptr;
         read = lf + 1) {
        write = std::copy(read, lf, write);
        write = std::copy(kLineEnd.begin(), kLineEnd.end(), write);
    }
    std::copy(read, end, write);
    return out;
}

} // namespace ilvea::memory_file
