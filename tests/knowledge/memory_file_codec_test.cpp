#include "knowledge/memory_file_codec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea::memory_file {
namespace {

using namespace std::string_literals;

struct MarkCase {
    const char* name;
    std::string file;
    Mark mark;
    std::size_t size;
};

const MarkCase kMarkCases[] = {
    {"none", "abc", Mark::none, 0},
    {"empty file", "", Mark::none, 0},
    {"utf-8",
     "\xEF\xBB\xBF"
     "a",
     Mark::utf8, 3},
    {"utf-8 mark alone", "\xEF\xBB\xBF", Mark::utf8, 3},
    {"utf-8 mark cut short", "\xEF\xBB", Mark::none, 0},
    {"utf-8 mark not at the start", "a\xEF\xBB\xBF", Mark::none, 0},
    {"utf-16 little-endian",
     "\xFF\xFE"
     "a\0"s,
     Mark::utf16LittleEndian, 2},
    {"utf-16 big-endian", "\xFE\xFF\0a"s, Mark::utf16BigEndian, 2},
    {"utf-16 mark alone", "\xFF\xFE", Mark::utf16LittleEndian, 2},
    {"half a utf-16 mark", "\xFE", Mark::none, 0},
    {"no utf-16 mark", "\xFE\xFE", Mark::none, 0},
    {"zero bytes on both sides", "a\0\0b\0\0"s, Mark::none, 0},
};

TEST(MemoryFileCodec, TellsTheByteOrderMark) {
    for (const auto& c : kMarkCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markOf(c.file), c.mark);
        EXPECT_EQ(markSize(c.mark), c.size);
    }
}

// The same lines as UTF-16 of either byte order, without a mark.
std::string utf16(std::u16string_view text, bool littleEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct UnmarkedCase {
    const char* name;
    std::string file;
    Mark mark;
};

// Lines whose characters have a zero low byte: U+4E00, U+0100, and an emoji
// whose low surrogate is U+DE00.
constexpr std::u16string_view kZeroLowBytes = u"hi \u4E00 ~ \u0100 \U0001F600 yes\r\n";
constexpr std::u16string_view kChinese = u"\u4F60\u597D\u5417\u4E00\u4E8C\u4E09\u56DB\u4E94"
                                         u"\u516D\u4E03\u516B\u4E5D\u5341 ~ \u6211\u5F88\u597D\r\n";
constexpr std::u16string_view kCyrillic =
    u"\u043F\u0440\u0438\u0432\u0435\u0442 ~ \u0434\u0430\r\n";
// The memory a damaged UTF-8 file made: two stray zero bytes on the same side
// of the byte pairs.
const std::string kStrayZeros = "hello ~ world\r\nx\0 ~ y\r\nz\0 ~ w\r\n"s;

const UnmarkedCase kUnmarkedCases[] = {
    {"stray zeros in utf-8", kStrayZeros, Mark::none},
    {"stray zeros in utf-8 on the other side", "hello ~ world\r\n x\0 ~ y\r\n z\0 ~ w\r\n"s,
     Mark::none},
    {"stray zeros in utf-8 without its last break", kStrayZeros.substr(0, 29), Mark::none},
    {"stray zeros cut to an odd length", kStrayZeros.substr(0, 30), Mark::none},
    {"a zero in every line of utf-8", repeated("x\0 ~ y\r\n"s, 200), Mark::none},
    {"a zero before every utf-8 line break", repeated("ab ~ c\0\n"s, 200), Mark::none},
    {"zeros at the end of utf-8 lines without breaks in utf-16 form", repeated("a\0b\n"s, 50),
     Mark::none},
    {"a file of zeros", std::string(100, '\0'), Mark::none},
    {"one stray zero byte in utf-8", "x\0y\t \xC3(\x0B\x0C"s, Mark::none},
    {"two zeros only", "h\0i\0"s, Mark::none},
    {"two zeros only, in cyrillic", "\x3F\x04\x40\x04 \0\x3F\x04 \0\x40\x04"s, Mark::none},
    {"a single unit", "a\0"s, Mark::none},
    {"utf-16 le", utf16(u"hello ~ world\r\nhow are you ~ fine\r\n", true),
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 be", utf16(u"hello ~ world\r\nhow are you ~ fine\r\n", false),
     Mark::utf16BigEndianUnmarked},
    {"utf-16 le, characters with a zero low byte", utf16(kZeroLowBytes, true),
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 be, characters with a zero low byte", utf16(kZeroLowBytes, false),
     Mark::utf16BigEndianUnmarked},
    {"utf-16 le, one emoji", utf16(u"hello ~ \U0001F600\r\n", true),
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 be, one emoji, no final break", utf16(u"hello ~ \U0001F600", false),
     Mark::utf16BigEndianUnmarked},
    {"utf-16 le, mostly chinese", utf16(kChinese, true) + utf16(kChinese, true),
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 be, mostly chinese", utf16(kChinese, false), Mark::utf16BigEndianUnmarked},
    {"utf-16 le, cyrillic: only the spaces and breaks have zeros", utf16(kCyrillic, true),
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 le, four characters", "h\0i\0 \0~\0"s, Mark::utf16LittleEndianUnmarked},
    {"utf-16 be, four characters", "\0h\0i\0 \0~"s, Mark::utf16BigEndianUnmarked},
    {"utf-16 le, one line without a break", utf16(u"hi ~ you", true),
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 le, shortest line", utf16(u"a ~\n", true), Mark::utf16LittleEndianUnmarked},
    {"utf-16 le, a dangling last byte", utf16(u"hi ~ yo\r\n", true) + "!",
     Mark::utf16LittleEndianUnmarked},
    {"utf-16 be, a dangling last byte", utf16(u"hi ~ yo\r\n", false) + "!",
     Mark::utf16BigEndianUnmarked},
    {"utf-16 be, lone lf breaks", utf16(u"a ~ b\nc ~ d\n", false), Mark::utf16BigEndianUnmarked},
    {"utf-16 le, a first line longer than the sample",
     utf16(std::u16string(kMarkSample, u'a') + u" ~ b\r\n", true), Mark::utf16LittleEndianUnmarked},
    {"utf-16 le with a mark stays marked", "\xFF\xFE" + utf16(kZeroLowBytes, true),
     Mark::utf16LittleEndian},
    {"utf-16 be with a mark stays marked", "\xFE\xFF" + utf16(kZeroLowBytes, false),
     Mark::utf16BigEndian},
};

TEST(MemoryFileCodec, TellsUtf16WithoutAMarkByItsShareOfZerosAndItsLineBreaks) {
    for (const auto& c : kUnmarkedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markOf(c.file), c.mark);
    }
}

TEST(MemoryFileCodec, Utf16WithoutAMarkDecodesToItsLines) {
    std::string decoded;
    EXPECT_EQ(textOf(utf16(kZeroLowBytes, true), Mark::utf16LittleEndianUnmarked, decoded),
              "hi \xE4\xB8\x80 ~ \xC4\x80 \xF0\x9F\x98\x80 yes\r\n");
    EXPECT_EQ(textOf(utf16(kZeroLowBytes, false), Mark::utf16BigEndianUnmarked, decoded),
              "hi \xE4\xB8\x80 ~ \xC4\x80 \xF0\x9F\x98\x80 yes\r\n");
    // Read as it is.
    EXPECT_EQ(textOf(kStrayZeros, markOf(kStrayZeros), decoded), kStrayZeros);
}

struct TextCase {
    const char* name;
    std::string file;
    std::string text;
};

// U+FFFD in UTF-8.
const std::string kBad = "\xEF\xBF\xBD";

const TextCase kTextCases[] = {
    {"utf-8 as it is", "a\r\n\xC3\xA4\xFF", "a\r\n\xC3\xA4\xFF"},
    {"utf-8 mark taken off",
     "\xEF\xBB\xBF"
     "a\r\n",
     "a\r\n"},
    {"utf-16 le", "\xFF\xFEh\0i\0\r\0\n\0\xE9\0"s, "hi\r\n\xC3\xA9"},
    {"utf-16 be", "\xFE\xFF\0h\0i\0\r\0\n\0\xE9"s, "hi\r\n\xC3\xA9"},
    {"utf-16 le surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
    {"utf-16 be surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
    {"utf-16 three-byte character", "\xFF\xFE\xAC\x20"s, "\xE2\x82\xAC"},
    {"utf-16 mark alone", "\xFF\xFE", ""},
    {"utf-16 nul kept",
     "\xFF\xFE"
     "a\0\0\0b\0"s,
     "a\0b"s},
    {"utf-16 mark inside the text kept", "\xFF\xFE\xFF\xFEz\0"s, "\xEF\xBB\xBFz"},
    {"lone low surrogate", "\xFF\xFE\0\xDCz\0"s, kBad + "z"},
    {"lone high surrogate before a character", "\xFF\xFE\x3D\xD8z\0"s, kBad + "z"},
    {"lone high surrogate at the end", "\xFF\xFEz\0\x3D\xD8"s, "z" + kBad},
    {"two high surrogates then a low one", "\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE"s,
     kBad + "\xF0\x9F\x98\x80"},
    {"dangling last byte", "\xFF\xFEz\0!"s, "z" + kBad},
    {"dangling byte after a mark", "\xFE\xFF!", kBad},
    // One replacement each, as a unit-by-unit reading gives.
    {"lone high surrogate then a dangling byte", "\xFF\xFE\x3D\xD8!"s, kBad + kBad},
    {"utf-16 be lone high surrogate then a dangling byte", "\xFE\xFF\xD8\x3D!"s, kBad + kBad},
};

TEST(MemoryFileCodec, DecodesTheTextAfterTheMark) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(c.name);
        std::string decoded;
        EXPECT_EQ(textOf(c.file, markOf(c.file), decoded), c.text);
    }
}

TEST(MemoryFileCodec, LongUtf16TextIsDecodedWhole) {
    std::string file = "\xFE\xFF";
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        file += "\x20\xAC\xD8\x3D\xDE\x00\0\n"s;
        expected += "\xE2\x82\xAC\xF0\x9F\x98\x80\n";
    }
    std::string decoded;
    EXPECT_EQ(textOf(file, markOf(file), decoded), expected);
}

TEST(MemoryFileCodec, Utf8TextIsNotCopied) {
    const std::string file = "\xEF\xBB\xBF"
                             "a\r\nb";
    std::string decoded;
    const std::string_view text = textOf(file, markOf(file), decoded);
    EXPECT_EQ(text.data(), file.data() + 3);
    EXPECT_EQ(text.size(), file.size() - 3);
}

// A line, and whether a line break ended it.
struct Line {
    std::string text;
    bool ended;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << testing::PrintToString(line.text) << (line.ended ? " ended" : " unended");
}

std::vector<Line> linesOf(const std::vector<std::string_view>& pieces) {
    std::vector<Line> lines{{"", false}};
    LineSplitter splitter;
    for (std::string_view piece : pieces)
        splitter.feed(
            piece, [&](std::string_view text) { lines.back().text.append(text); },
            [&] {
                lines.back().ended = true;
                lines.push_back({"", false});
            });
    if (lines.back().text.empty())
        lines.pop_back();
    return lines;
}

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<Line> lines;
    std::string withLf;
};

// CR LF is one break; a lone LF and a lone CR are one break each.
const SplitCase kSplitCases[] = {
    {"crlf", "a\r\nb\r\n", {{"a", true}, {"b", true}}, "a\nb\n"},
    {"lf", "a\nb\n", {{"a", true}, {"b", true}}, "a\nb\n"},
    {"lone cr", "a\rb\r", {{"a", true}, {"b", true}}, "a\nb\n"},
    {"mixed", "a\r\nb\nc\rd", {{"a", true}, {"b", true}, {"c", true}, {"d", false}}, "a\nb\nc\nd"},
    {"empty", "", {}, ""},
    {"only a break", "\r\n", {{"", true}}, "\n"},
    {"two lone crs", "\r\r", {{"", true}, {"", true}}, "\n\n"},
    {"lf then cr", "\n\r", {{"", true}, {"", true}}, "\n\n"},
    {"cr before crlf", "a\r\r\nb", {{"a", true}, {"", true}, {"b", false}}, "a\n\nb"},
    {"lf cr lf", "a\n\r\nb", {{"a", true}, {"", true}, {"b", false}}, "a\n\nb"},
    {"other bytes kept",
     "x\0y\t \xC3(\x0B\x0C"s,
     {{"x\0y\t \xC3(\x0B\x0C"s, false}},
     "x\0y\t \xC3(\x0B\x0C"s},
};

TEST(MemoryFileCodec, SplitsLinesAtEveryKindOfBreak) {
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf({c.text}), c.lines);
        EXPECT_EQ(withLfBreaks(c.text), c.withLf);
    }
}

// Files are read in pieces: a line, or a CR LF, may straddle two of them.
TEST(MemoryFileCodec, SplitsTheSameWhereverThePiecesEnd) {
    for (const auto& c : kSplitCases) {
        const std::string_view text = c.text;
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << c.name << " cut at " << cut);
            EXPECT_EQ(linesOf({text.substr(0, cut), "", text.substr(cut)}), c.lines);
        }
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes.push_back(text.substr(i, 1));
        SCOPED_TRACE(testing::Message() << c.name << " byte by byte");
        EXPECT_EQ(linesOf(bytes), c.lines);
    }
}

struct WriteCase {
    const char* name;
    std::string text;
    bool mark;
    std::string file;
};

const WriteCase kWriteCases[] = {
    {"breaks become crlf", "a\nb\n", false, "a\r\nb\r\n"},
    {"no final break added", "a\nb", false, "a\r\nb"},
    {"empty lines", "\n\n x \n", false, "\r\n\r\n x \r\n"},
    {"empty text", "", false, ""},
    {"mark first", "a\n", true,
     "\xEF\xBB\xBF"
     "a\r\n"},
    {"mark on empty text", "", true, "\xEF\xBB\xBF"},
    {"other bytes kept", "\xC3\xA4\0\xA0\t\n"s, false, "\xC3\xA4\0\xA0\t\r\n"s},
};

TEST(MemoryFileCodec, WritesLfBreaksAsCrLf) {
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileFormOfText(c.text, c.mark), c.file);
    }
}

// What the program wrote reads back as the same text and is written again byte for byte.
TEST(MemoryFileCodec, ItsOwnFileFormRoundTrips) {
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const Mark mark = markOf(c.file);
        EXPECT_EQ(mark == Mark::utf8, c.mark);
        std::string decoded;
        const std::string text = withLfBreaks(textOf(c.file, mark, decoded));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(fileFormOfText(text, mark == Mark::utf8), c.file);
    }
}

} // namespace
} // namespace ilvea::memory_file
