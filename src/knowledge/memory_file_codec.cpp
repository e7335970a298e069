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

// What the zero bytes and line breaks of a sample say about UTF-16 of one byte
// order, the "high" side of each pair being where ASCII characters have their zero.
struct PairCounts {
    std::size_t pairs = 0;
    std::size_t zeroHigh = 0;
    std::size_t zeroLow = 0;
    // Units U+000A and U+000D.
    std::size_t utf16Breaks = 0;
    // LF and CR bytes on the low side whose high byte is not zero: how UTF-8
    // line breaks look from here, and rarely a character such as U+4E0A.
    std::size_t otherBreaks = 0;
};

PairCounts countPairs(std::string_view sample, bool littleEndian) {
    PairCounts counts;
    counts.pairs = sample.size() / 2;
    for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
        const char low = sample[littleEndian ? i : i + 1];
        const char high = sample[littleEndian ? i + 1 : i];
        counts.zeroLow += low == '\0';
        counts.zeroHigh += high == '\0';
        if (low == '\n' || low == '\r')
            ++(high == '\0' ? counts.utf16Breaks : counts.otherBreaks);
    }
    return counts;
}

// UTF-16 text has a zero high byte in every ASCII character (the spaces, the
// " ~ " of a record, the line breaks), so zeros fill a large share of one side
// of the pairs; on the other side only the rare characters U+xx00 have one.
// UTF-8 text has none, and the few a damaged file holds decide nothing: the
// line breaks must be UTF-16 ones too, unless the sample has none at all.
bool looksLikeUtf16(const PairCounts& c, bool sampleHasBreakBytes) {
    constexpr std::size_t kLeastZeros = 4;
    if (c.zeroHigh < kLeastZeros || c.zeroHigh < 4 * c.zeroLow)
        return false;
    if (!sampleHasBreakBytes)
        return 2 * c.zeroHigh >= c.pairs; // one line: mostly Latin letters
    // A zero written before each line break of UTF-8 text (a C string's end)
    // makes UTF-16 breaks but no other zeros: records have spaces and " ~ ".
    const std::size_t zerosInLines = c.zeroHigh - c.utf16Breaks;
    return 8 * c.zeroHigh >= c.pairs && c.utf16Breaks > c.otherBreaks &&
           2 * zerosInLines >= c.utf16Breaks;
}

Mark unmarkedUtf16Of(std::string_view sample) {
    const bool breakBytes = sample.find_first_of("\r\n") != std::string_view::npos;
    if (looksLikeUtf16(countPairs(sample, true), breakBytes))
        return Mark::utf16LittleEndianUnmarked;
    if (looksLikeUtf16(countPairs(sample, false), breakBytes))
        return Mark::utf16BigEndianUnmarked;
    // Unsure: the bytes are read as they are, as UTF-8.
    return Mark::none;
}

} // namespace

Mark markOf(std::string_view fileBytes) {
    if (fileBytes.starts_with(kUtf8Mark))
        return Mark::utf8;
    if (fileBytes.starts_with(kUtf16LittleEndianMark))
        return Mark::utf16LittleEndian;
    if (fileBytes.starts_with(kUtf16BigEndianMark))
        return Mark::utf16BigEndian;
    return unmarkedUtf16Of(fileBytes.substr(0, kMarkSample));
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
