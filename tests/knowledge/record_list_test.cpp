#include "knowledge/file_error.h"
#include "knowledge/record_list.h"
#include "support/filed_list.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

struct FileFormCase {
    const char* name;
    std::string file;
    Lines lines;
    bool byteOrderMark;
    std::string saved;
    // A file whose every line ends with an LF alone is already in a form a save
    // keeps (it adds lines in kind): saving it unchanged leaves it as it is.
    bool keptByASave = false;
};

// CR LF is one break; a lone LF and a lone CR are one break each.
const FileFormCase kFileFormCases[] = {
    {"crlf", "a\r\nb\r\n", {"a", "b"}, false, "a\r\nb\r\n"},
    {"lf", "a\nb\n", {"a", "b"}, false, "a\r\nb\r\n", true},
    {"lone cr", "a\rb\r", {"a", "b"}, false, "a\r\nb\r\n"},
    {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, false, "a\r\nb\r\nc\r\nd\r\n"},
    {"final line without break", "a\r\nb", {"a", "b"}, false, "a\r\nb\r\n"},
    {"empty file", "", {}, false, ""},
    {"only a break", "\r\n", {""}, false, "\r\n"},
    {"empty lines kept",
     "a\r\n\r\n\nb\r\n\r\n",
     {"a", "", "", "b", ""},
     false,
     "a\r\n\r\n\r\nb\r\n\r\n"},
    {"two lone crs", "\r\r", {"", ""}, false, "\r\n\r\n"},
    {"lf then cr", "\n\r", {"", ""}, false, "\r\n\r\n"},
    {"cr before crlf", "a\r\r\nb", {"a", "", "b"}, false, "a\r\n\r\nb\r\n"},
    {"nothing trimmed", " a \t\x01\r\n  ", {" a \t\x01", "  "}, false, " a \t\x01\r\n  \r\n"},
    {"other bytes kept", "x\0y\xC3(\n"s, {"x\0y\xC3("s}, false, "x\0y\xC3(\r\n"s, true},
    {"utf-8 mark kept",
     "\xEF\xBB\xBF\xC3\xA4\r\nb",
     {"\xC3\xA4", "b"},
     true,
     "\xEF\xBB\xBF\xC3\xA4\r\nb\r\n"},
    {"utf-8 mark only", "\xEF\xBB\xBF", {}, true, ""},
    {"utf-8 mark not at start",
     "a\xEF\xBB\xBF\n",
     {"a\xEF\xBB\xBF"},
     false,
     "a\xEF\xBB\xBF\r\n",
     true},
    // UTF-16 is decoded; the list is written back as UTF-8 with a UTF-8 mark.
    {"utf-16 le",
     "\xFF\xFEh\0i\0\r\0\n\0\xE9\0"s,
     {"hi", "\xC3\xA9"},
     true,
     "\xEF\xBB\xBFhi\r\n\xC3\xA9\r\n"},
    {"utf-16 be with surrogate pair",
     "\xFE\xFF\0a\0\r\xD8\x3D\xDE\0\0\n"s,
     {"a", "\xF0\x9F\x98\x80"},
     true,
     "\xEF\xBB\xBF"
     "a\r\n\xF0\x9F\x98\x80\r\n"},
    {"utf-16 broken units",
     "\xFF\xFE\0\xDCz\0!"s,
     {"\xEF\xBF\xBDz\xEF\xBF\xBD"},
     true,
     "\xEF\xBB\xBF\xEF\xBF\xBDz\xEF\xBF\xBD\r\n"},
    // Without a mark, UTF-16 is told by its zero bytes and written back as plain UTF-8.
    {"utf-16 le without a mark",
     "h\0i\0 \0~\0 \0y\0o\0\r\0\n\0\xE9\0"s,
     {"hi ~ yo", "\xC3\xA9"},
     false,
     "hi ~ yo\r\n\xC3\xA9\r\n"},
    // Characters whose low byte is zero (an emoji's low surrogate U+DE00, U+4E00)
    // do not hide it.
    {"utf-16 le without a mark, an emoji",
     "h\0i\0 \0~\0 \0\x3D\xD8\x00\xDE\r\0\n\0a\0 \0~\0 \0b\0\r\0\n\0"s,
     {"hi ~ \xF0\x9F\x98\x80", "a ~ b"},
     false,
     "hi ~ \xF0\x9F\x98\x80\r\na ~ b\r\n"},
    {"utf-16 be without a mark, U+4E00",
     "\0h\0i\0 \0~\0 \x4E\x00\0\r\0\n"s,
     {"hi ~ \xE4\xB8\x80"},
     false,
     "hi ~ \xE4\xB8\x80\r\n"},
    // Two stray zero bytes make no UTF-16: the lines are the bytes as they are.
    {"utf-8 with stray zero bytes",
     "hello ~ world\r\nx\0 ~ y\r\nz\0 ~ w\r\n"s,
     {"hello ~ world", "x\0 ~ y"s, "z\0 ~ w"s},
     false,
     "hello ~ world\r\nx\0 ~ y\r\nz\0 ~ w\r\n"s},
};

TEST(RecordList, ParsesAndWritesTheFileForm) {
    for (const auto& c : kFileFormCases) {
        SCOPED_TRACE(c.name);
        test::FiledList list;
        list.parse(c.file);
        EXPECT_EQ(list.toVector(), c.lines);
        EXPECT_EQ(list.lines.size(), c.lines.size());
        EXPECT_EQ(list.lines.empty(), c.lines.empty());
        EXPECT_EQ(list.file.hadByteOrderMark(), c.byteOrderMark);
        EXPECT_EQ(list.serialize(), c.saved);

        // What is written reads back as the same list.
        test::FiledList again;
        again.parse(c.saved);
        EXPECT_EQ(again.toVector(), c.lines);
        EXPECT_EQ(again.file.hadByteOrderMark(), c.byteOrderMark && !c.lines.empty());
    }
}

TEST(RecordList, FilesRoundTripThroughLoadAndSave) {
    test::TempDataDir dir;
    for (const auto& c : kFileFormCases) {
        SCOPED_TRACE(c.name);
        dir.write("memory.txt", c.file);
        test::FiledList list;
        list.append("stale");
        list.load(dir.file("memory.txt"));
        EXPECT_EQ(list.toVector(), c.lines);
        EXPECT_EQ(list.file.hadByteOrderMark(), c.byteOrderMark);
        list.save(dir.file("memory.txt"));
        EXPECT_EQ(dir.read("memory.txt"), c.keptByASave ? c.file : c.saved);
    }
}

TEST(RecordList, AppendKeepsIndicesStableAndDuplicates) {
    test::FiledList list;
    list.parse("one\ntwo\n");
    list.append("");
    list.append("two");
    list.append(list.lines.at(0)); // a view into the list's own storage
    EXPECT_EQ(list.toVector(), (Lines{"one", "two", "", "two", "one"}));
    EXPECT_EQ(list.lines[1], "two");
    EXPECT_EQ(list.serialize(), "one\r\ntwo\r\n\r\ntwo\r\none\r\n");

    list.lines.clear();
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(list.serialize(), "");
    list.append("x");
    list.append(std::string_view()); // an empty line with no bytes behind it at all
    EXPECT_EQ(list.toVector(), (Lines{"x", ""}));
}

TEST(RecordList, ByteOrderMarkFollowsTheLastFileRead) {
    test::FiledList list;
    list.parse("\xEF\xBB\xBF"
               "a\n");
    ASSERT_TRUE(list.file.hadByteOrderMark());
    list.parse("a\n");
    EXPECT_FALSE(list.file.hadByteOrderMark());
    list.file.setByteOrderMark(true);
    EXPECT_EQ(list.serialize(), "\xEF\xBB\xBF"
                                "a\r\n");
}

TEST(RecordList, ManyLinesKeepTheirBytesAndBoundaries) {
    std::string file;
    Lines expected;
    const char* breaks[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 5000; ++i) {
        expected.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26) +
                           std::to_string(i));
        file += expected.back() + breaks[i % 3];
    }
    test::FiledList list;
    list.parse(file);
    EXPECT_EQ(list.toVector(), expected);
}

// Files are read in pieces of 256 KiB; a line, or a CR LF, may straddle two of them.
TEST(RecordList, LinesAcrossReadPiecesLoadLikeAnyOther) {
    test::TempDataDir dir;
    constexpr std::size_t kPiece = 256 * 1024;
    const char* breaks[] = {"\r\n", "\r", "\n"};
    for (std::size_t length = kPiece - 3; length <= kPiece + 1; ++length) {
        for (const char* lineBreak : breaks) {
            for (bool mark : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << length << " " << testing::PrintToString(std::string(lineBreak))
                             << " " << mark);
                const std::string big(length - (mark ? 3 : 0), 'x');
                std::string file = std::string(mark ? "\xEF\xBB\xBF" : "") + big + lineBreak +
                                   lineBreak + "next" + lineBreak + "y";
                dir.write("memory.txt", file);
                test::FiledList list;
                list.load(dir.file("memory.txt"));
                EXPECT_EQ(list.toVector(), (Lines{big, "", "next", "y"}));
                EXPECT_EQ(list.file.hadByteOrderMark(), mark);
            }
        }
    }
}

TEST(RecordList, UnreadableFileThrowsNamingThePathAndKeepsTheContent) {
    test::TempDataDir dir;
    std::filesystem::create_directory(dir.file("folder.txt"));
    for (const char* name : {"missing.txt", "folder.txt"}) {
        SCOPED_TRACE(name);
        test::FiledList list;
        list.append("kept");
        try {
            list.load(dir.file(name));
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), dir.file(name));
            EXPECT_NE(std::string(error.what()).find(dir.file(name).string()), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(list.toVector(), Lines{"kept"});
    }
}

} // namespace
} // namespace ilvea
