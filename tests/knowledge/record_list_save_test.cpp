// Saving a list that has only grown since it was read or written appends the new
// lines to the file in place; anything else replaces the file as a whole.

#include "knowledge/file_error.h"
#include "knowledge/record_list.h"
#include "knowledge/write_failure.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace ilvea {
namespace {

using namespace std::string_literals;

ino_t inodeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// memory.txt with `content`, and a list read from it.
RecordList readFrom(const test::TempDataDir& dir, std::string_view content) {
    dir.write("memory.txt", content);
    RecordList list;
    list.loadFromFile(dir.file("memory.txt"));
    return list;
}

struct GrowCase {
    const char* name;
    std::string file;
    // Whether the file already is exactly what a save writes, so the learnt lines
    // can simply be added to it.
    bool appendedInPlace;
};

const GrowCase kGrowCases[] = {
    {"crlf", "a ~ b\r\nc ~ d\r\n", true},
    {"empty lines", "\r\na ~ b\r\n\r\n", true},
    {"utf-8 mark", "\xEF\xBB\xBF\xC3\xA4 ~ b\r\n", true},
    {"lf", "a ~ b\nc ~ d\n", false},
    {"lone cr", "a ~ b\rc ~ d\r", false},
    {"crlf then lf", "a ~ b\r\nc ~ d\n", false},
    {"last line unended", "a ~ b\r\nc ~ d", false},
    {"empty file", "", false},
    {"mark only", "\xEF\xBB\xBF", false},
    {"utf-16",
     "\xFF\xFE"
     "a\0\r\0\n\0"s,
     false},
};

TEST(RecordListSave, LearntLinesReachTheFileWhateverItsFormWas) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    for (const GrowCase& c : kGrowCases) {
        SCOPED_TRACE(c.name);
        RecordList list = readFrom(dir, c.file);
        const ino_t loadedInode = inodeOf(memory);

        list.append("learnt s=bio.sbj ~ yes");
        list.append("");
        list.saveToFile(memory);
        EXPECT_EQ(dir.read("memory.txt"), list.serialize());
        EXPECT_EQ(inodeOf(memory) == loadedInode, c.appendedInPlace);

        // Once written by a save, the file always takes appends.
        const ino_t savedInode = inodeOf(memory);
        list.append("again ~ more");
        list.saveToFile(memory);
        EXPECT_EQ(dir.read("memory.txt"), list.serialize());
        EXPECT_EQ(inodeOf(memory), savedInode);

        RecordList reread;
        reread.loadFromFile(memory);
        EXPECT_EQ(reread.toVector(), list.toVector());
    }
}

TEST(RecordListSave, UnchangedListLeavesTheFileUntouched) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    RecordList list = readFrom(dir, "a ~ b\r\n");
    const auto before = std::filesystem::last_write_time(memory);
    list.saveToFile(memory);
    EXPECT_EQ(std::filesystem::last_write_time(memory), before);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\n");
}

// Someone else wrote the file after it was read: its content is no longer what the
// list's first lines stand for, so the save writes the whole list, as it always did.
TEST(RecordListSave, FileChangedByAnotherWriterIsReplacedWhole) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    for (const char* otherContent : {"x ~ y\r\n", "c ~ d\r\n", "a ~ b\r\nc ~ d\r\nz\r\n", ""}) {
        SCOPED_TRACE(otherContent);
        RecordList list = readFrom(dir, "a ~ b\r\n");
        list.append("learnt ~ line");
        dir.write("memory.txt", otherContent); // same inode, rewritten in place
        list.saveToFile(memory);
        EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nlearnt ~ line\r\n");
    }

    // Replaced by a rename, or removed.
    RecordList list = readFrom(dir, "a ~ b\r\n");
    list.append("learnt ~ line");
    RecordList other;
    other.append("other ~ writer");
    other.saveToFile(memory);
    list.saveToFile(memory);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nlearnt ~ line\r\n");
    std::filesystem::remove(memory);
    list.append("after removal");
    list.saveToFile(memory);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nlearnt ~ line\r\nafter removal\r\n");
}

// A list whose content was replaced (a new load, a parse, a copy) is not the one
// the file was written from.
TEST(RecordListSave, ReplacedContentIsWrittenWhole) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    RecordList list = readFrom(dir, "a ~ b\r\nc ~ d\r\n");
    list.parse("a ~ b\r\nc ~ d\r\ne ~ f\r\n");
    list.saveToFile(memory);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nc ~ d\r\ne ~ f\r\n");

    RecordList copy = list;
    copy.parse("q ~ r\r\n");
    copy.append("s ~ t");
    copy.saveToFile(memory);
    EXPECT_EQ(dir.read("memory.txt"), "q ~ r\r\ns ~ t\r\n");

    list.append("g ~ h"); // the file no longer holds what `list` wrote
    list.saveToFile(memory);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nc ~ d\r\ne ~ f\r\ng ~ h\r\n");
}

// A full disk while the learnt lines are added: the error names the file, and the
// file is cut back to exactly the lines it held.
TEST(RecordListSave, FailedAppendLeavesTheStoredLinesExactly) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    const std::string stored = "a ~ b\r\nc ~ d\r\n";
    RecordList list = readFrom(dir, stored);
    list.append("a learnt line that does not fit ~ at all");
    {
        test::FileSizeLimit fullDisk(stored.size() + 8);
        try {
            list.saveToFile(memory);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), memory);
        }
    }
    EXPECT_EQ(dir.read("memory.txt"), stored);

    // With room again, nothing is missing and nothing doubled.
    list.saveToFile(memory);
    EXPECT_EQ(dir.read("memory.txt"), stored + "a learnt line that does not fit ~ at all\r\n");
}

} // namespace
} // namespace ilvea
