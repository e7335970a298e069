// Saving a list that has only grown since it was read or written appends the new
// lines to the file in place; anything else replaces the file as a whole.

#include "knowledge/file_error.h"
#include "knowledge/file_io.h"
#include "knowledge/record_list.h"
#include "knowledge/write_failure.h"
#include "support/filed_list.h"
#include "support/temp_data_dir.h"

#include <fstream>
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
test::FiledList readFrom(const test::TempDataDir& dir, std::string_view content) {
    dir.write("memory.txt", content);
    test::FiledList list;
    list.load(dir.file("memory.txt"));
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
    {"lf", "a ~ b\nc ~ d\n", true},
    {"utf-8 mark, lf", "\xEF\xBB\xBF\xC3\xA4 ~ b\n", true},
    {"lf then crlf", "a ~ b\nc ~ d\r\n", false},
    {"lf, last line unended", "a ~ b\nc ~ d", false},
    {"lf, then a lone cr", "a ~ b\nc ~ d\r", false},
    {"lone cr", "a ~ b\rc ~ d\r", false},
    {"crlf then lf", "a ~ b\r\nc ~ d\n", false},
    {"last line unended", "a ~ b\r\nc ~ d", false},
    {"empty file", "", false},
    {"mark only", "\xEF\xBB\xBF", false},
    {"utf-16",
     "\xFF\xFE"
     "a\0\r\0\n\0"s,
     false},
    // Rewritten whole as UTF-8: the learnt lines never follow UTF-16 text.
    {"utf-16 without a mark, an emoji", "h\0i\0 \0~\0 \0\x3D\xD8\x00\xDE\r\0\n\0"s, false},
    {"utf-8 with stray zero bytes", "hello ~ world\r\nx\0 ~ y\r\nz\0 ~ w\r\n"s, true},
};

TEST(RecordListSave, LearntLinesReachTheFileWhateverItsFormWas) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    for (const GrowCase& c : kGrowCases) {
        SCOPED_TRACE(c.name);
        test::FiledList list = readFrom(dir, c.file);
        const ino_t loadedInode = inodeOf(memory);

        list.append("learnt s=bio.sbj ~ yes");
        list.append("");
        list.save(memory);
        EXPECT_EQ(dir.read("memory.txt"), list.serialize());
        EXPECT_EQ(inodeOf(memory) == loadedInode, c.appendedInPlace);

        // Once written by a save, the file always takes appends.
        const ino_t savedInode = inodeOf(memory);
        list.append("again ~ more");
        list.save(memory);
        EXPECT_EQ(dir.read("memory.txt"), list.serialize());
        EXPECT_EQ(inodeOf(memory), savedInode);

        test::FiledList reread;
        reread.load(memory);
        EXPECT_EQ(reread.toVector(), list.toVector());
    }
}

struct KeptBytesCase {
    const char* name;
    std::string file;
    // What the save adds after the file's bytes for the learnt line.
    std::string added;
};

// Files with zero bytes that are not UTF-16 beyond doubt are read as they are;
// were one UTF-16 after all, rewriting its breaks as CR LF would leave it
// neither UTF-16 nor what it was.
const KeptBytesCase kKeptBytesCases[] = {
    {"two units, no break", "h\0i\0"s, "\r\nlearnt ~ yes\r\n"},
    {"two units of cyrillic", "\x3F\x04\x40\x04 \0\x3F\x04 \0\x40\x04"s, "\r\nlearnt ~ yes\r\n"},
    {"a zero, lone cr breaks", "a\0 ~ b\rc ~ d\r"s, "learnt ~ yes\r\n"},
    {"stray zeros, last line unended", "hello ~ world\r\nx\0 ~ y\r\nz\0 ~ w"s,
     "\r\nlearnt ~ yes\r\n"},
    {"stray zeros, mixed breaks", "x\0 ~ y\nz\0 ~ w\r\n"s, "learnt ~ yes\r\n"},
};

TEST(RecordListSave, AFileThatMayBeUtf16IsOnlyEverAddedTo) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    for (const KeptBytesCase& c : kKeptBytesCases) {
        SCOPED_TRACE(c.name);
        test::FiledList list = readFrom(dir, c.file);
        const ino_t inode = inodeOf(memory);
        EXPECT_TRUE(list.isStoredIn(memory));

        list.append("learnt ~ yes");
        EXPECT_EQ(list.save(memory, RecordFile::Durability::Deferred),
                  RecordFile::SaveOutcome::Written);
        EXPECT_EQ(dir.read("memory.txt"), c.file + c.added);
        list.append("again ~ more");
        list.save(memory);
        EXPECT_EQ(dir.read("memory.txt"), c.file + c.added + "again ~ more\r\n");
        EXPECT_EQ(inodeOf(memory), inode);
        EXPECT_TRUE(list.isStoredIn(memory));

        test::FiledList reread;
        reread.load(memory);
        EXPECT_EQ(reread.toVector(), list.toVector());
    }
}

// A memory whose every line ends with an LF alone keeps that form: the learnt
// lines are added with LFs, however the file was read (in one, or in two halves
// as a large one is), and another writer's appends are recognised as such.
TEST(RecordListSave, AMemoryOfLfLinesIsAddedToInKind) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    for (const std::uint64_t smallestSplit : {std::uint64_t{1} << 40, std::uint64_t{0}}) {
        SCOPED_TRACE(smallestSplit == 0 ? "in two halves" : "in one");
        const std::uint64_t before = RecordFile::setSmallestSplitFile(smallestSplit);
        test::FiledList list = readFrom(dir, "a ~ b\n\nc ~ d\n");
        RecordFile::setSmallestSplitFile(before);
        const ino_t inode = inodeOf(memory);
        list.append("learnt ~ line");
        list.save(memory, RecordFile::Durability::Deferred);
        EXPECT_EQ(dir.read("memory.txt"), "a ~ b\n\nc ~ d\nlearnt ~ line\n");
        EXPECT_TRUE(list.isStoredIn(memory));

        std::ofstream(memory, std::ios::binary | std::ios::app) << "theirs ~ 1\n";
        list.append("again ~ more");
        EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
        EXPECT_EQ(dir.read("memory.txt"),
                  "a ~ b\n\nc ~ d\nlearnt ~ line\ntheirs ~ 1\nagain ~ more\n");
        EXPECT_EQ(inodeOf(memory), inode);
    }
}

TEST(RecordListSave, UnchangedListLeavesTheFileUntouched) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    test::FiledList list = readFrom(dir, "a ~ b\r\n");
    const auto before = std::filesystem::last_write_time(memory);
    list.save(memory);
    EXPECT_EQ(std::filesystem::last_write_time(memory), before);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\n");
}

// Someone else wrote the file after it was read: its content is no longer what the
// list's first lines stand for, so the save writes the whole list, as it always did.
// Another writer's changes are kept, and the learning is added to them: after
// their lines when they only appended, else everything learnt since the list was
// read. The list asks to be read again.
TEST(RecordListSave, FileChangedByAnotherWriterKeepsTheirContentAndAddsTheLearning) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    const struct {
        const char* name;
        std::string other;    // what the other writer leaves in memory.txt
        std::string expected; // after the save
    } cases[] = {
        // The list was read from "a ~ b", learnt "one", saved, then learnt "two".
        {"appended", "a ~ b\r\none ~ 1\r\nx ~ y\r\n", "a ~ b\r\none ~ 1\r\nx ~ y\r\ntwo ~ 2\r\n"},
        {"appended without a line end", "a ~ b\r\none ~ 1\r\nx ~ y",
         "a ~ b\r\none ~ 1\r\nx ~ y\r\ntwo ~ 2\r\n"},
        {"replaced", "backup ~ b\r\n", "backup ~ b\r\none ~ 1\r\ntwo ~ 2\r\n"},
        // The line saved since the read is still at its place: it is not added again.
        {"edited in place", "a ~ B\r\none ~ 1\r\n", "a ~ B\r\none ~ 1\r\ntwo ~ 2\r\n"},
        {"edited, moving the saved line", "a ~ bb\r\none ~ 1\r\n",
         "a ~ bb\r\none ~ 1\r\none ~ 1\r\ntwo ~ 2\r\n"},
        {"the saved line edited", "a ~ b\r\none ~ X\r\n",
         "a ~ b\r\none ~ X\r\none ~ 1\r\ntwo ~ 2\r\n"},
        {"the break before the saved line taken", "a ~ bXYone ~ 1\r\n",
         "a ~ bXYone ~ 1\r\none ~ 1\r\ntwo ~ 2\r\n"},
        {"truncated", "", "one ~ 1\r\ntwo ~ 2\r\n"},
        {"replaced with lf", "b ~ c\n", "b ~ c\none ~ 1\r\ntwo ~ 2\r\n"},
        {"replaced with utf-16",
         "\xFF\xFE"
         "b\0\r\0\n\0"s,
         "\xEF\xBB\xBF"
         "b\r\none ~ 1\r\ntwo ~ 2\r\n"}, // as UTF-8, as every save writes it
        {"replaced with utf-16 without a mark", "b\0 \0~\0 \0\x3D\xD8\x00\xDE\r\0\n\0"s,
         "b ~ \xF0\x9F\x98\x80\r\none ~ 1\r\ntwo ~ 2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FiledList list = readFrom(dir, "a ~ b\r\n");
        list.append("one ~ 1");
        ASSERT_EQ(list.save(memory), RecordFile::SaveOutcome::Written);
        list.append("two ~ 2");
        dir.write("memory.txt", c.other); // same inode, rewritten in place
        EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
        EXPECT_EQ(dir.read("memory.txt"), c.expected);
        EXPECT_FALSE(list.isStoredIn(memory));

        // Not read again yet: a later save adds only what is learnt after the merge.
        list.append("three ~ 3");
        EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
        EXPECT_EQ(dir.read("memory.txt"), c.expected + "three ~ 3\r\n");
    }

    // Replaced by a rename: everything learnt since the list was read is added.
    test::FiledList list = readFrom(dir, "a ~ b\r\n");
    list.append("learnt ~ line");
    writeFileAtomically(memory, "other ~ writer\r\n");
    EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
    EXPECT_EQ(dir.read("memory.txt"), "other ~ writer\r\nlearnt ~ line\r\n");

    // Removed: written whole from the list.
    list = readFrom(dir, "a ~ b\r\n");
    list.append("learnt ~ line");
    std::filesystem::remove(memory);
    EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Written);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nlearnt ~ line\r\n");
}

// Lines that were not read from the file as it is (replaced by a parse, or a
// copy) never replace it: only what they learnt is added to what it holds. A
// missing file is written whole.
TEST(RecordListSave, LinesNotReadFromTheFileAddOnlyTheirLearning) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    test::FiledList list = readFrom(dir, "a ~ b\r\nc ~ d\r\n");
    list.parse("q ~ r\r\n");
    EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nc ~ d\r\n");
    list.append("s ~ t");
    EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nc ~ d\r\ns ~ t\r\n");

    test::FiledList copy = list;
    copy.append("u ~ v");
    EXPECT_EQ(copy.save(memory), RecordFile::SaveOutcome::Merged);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nc ~ d\r\ns ~ t\r\nu ~ v\r\n");

    std::filesystem::remove(memory);
    EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Written);
    EXPECT_EQ(dir.read("memory.txt"), "q ~ r\r\ns ~ t\r\n");
}

// Appends after each turn are not flushed one by one; a flushed save still is,
// and both leave exactly the same file.
TEST(RecordListSave, DeferredAppendsLeaveTheSameFileAsFlushedOnes) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    test::FiledList list = readFrom(dir, "a ~ b\r\n");
    const ino_t inode = inodeOf(memory);
    for (int i = 0; i < 3; ++i) {
        list.append("turn ~ " + std::to_string(i));
        EXPECT_EQ(list.save(memory, RecordFile::Durability::Deferred),
                  RecordFile::SaveOutcome::Written);
    }
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nturn ~ 0\r\nturn ~ 1\r\nturn ~ 2\r\n");
    EXPECT_TRUE(list.isStoredIn(memory));
    list.save(memory);
    EXPECT_EQ(dir.read("memory.txt"), "a ~ b\r\nturn ~ 0\r\nturn ~ 1\r\nturn ~ 2\r\n");
    EXPECT_EQ(inodeOf(memory), inode);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".memory.txt.appending")));
}

// A full disk while the learnt lines are added: the error names the file, and the
// file is cut back to exactly the lines it held.
TEST(RecordListSave, FailedAppendLeavesTheStoredLinesExactly) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    const std::string stored = "a ~ b\r\nc ~ d\r\n";
    test::FiledList list = readFrom(dir, stored);
    list.append("a learnt line that does not fit ~ at all");
    {
        test::FileSizeLimit fullDisk(stored.size() + 8);
        try {
            list.save(memory);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), memory);
        }
    }
    EXPECT_EQ(dir.read("memory.txt"), stored);

    // With room again, nothing is missing and nothing doubled.
    list.save(memory);
    EXPECT_EQ(dir.read("memory.txt"), stored + "a learnt line that does not fit ~ at all\r\n");
}

} // namespace
} // namespace ilvea
