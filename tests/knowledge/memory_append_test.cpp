#include "knowledge/append_journal.h"
#include "knowledge/file_error.h"
#include "knowledge/memory_append.h"
#include "knowledge/record_file.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

struct AppendCase {
    const char* why;
    const char* before;
    const char* after;
};

TEST(MemoryAppend, AddsWholeLinesInTheFilesOwnForm) {
    const AppendCase cases[] = {
        {"CR LF file", "a ~ b\r\n", "a ~ b\r\nq ~ x\r\nr ~ y\r\n"},
        {"LF file", "a ~ b\nc ~ d\n", "a ~ b\nc ~ d\nq ~ x\nr ~ y\n"},
        {"last line without a break gets one first", "a ~ b\nc ~ d",
         "a ~ b\nc ~ d\nq ~ x\nr ~ y\n"},
        {"empty file", "", "q ~ x\r\nr ~ y\r\n"},
        {"UTF-8 mark kept",
         "\xEF\xBB\xBF"
         "a ~ b\r\n",
         "\xEF\xBB\xBF"
         "a ~ b\r\nq ~ x\r\nr ~ y\r\n"},
    };
    for (const AppendCase& c : cases) {
        test::TempDataDir dir;
        dir.write("memory.txt", c.before);
        appendRecordsToMemory(dir.file("memory.txt"), {"q ~ x", "r ~ y"});
        EXPECT_EQ(dir.read("memory.txt"), c.after) << c.why;
        EXPECT_FALSE(std::filesystem::exists(appendJournalPath(dir.file("memory.txt")))) << c.why;
        // Read back as the window reads it: the old lines, then the two records.
        const RecordList list = RecordFile::read(dir.file("memory.txt"));
        ASSERT_GE(list.size(), 2u) << c.why;
        EXPECT_EQ(list[list.size() - 2], "q ~ x") << c.why;
        EXPECT_EQ(list[list.size() - 1], "r ~ y") << c.why;
    }
}

TEST(MemoryAppend, RefusesWhatItCannotAddToAndLeavesItAlone) {
    test::TempDataDir dir;
    EXPECT_THROW(appendRecordsToMemory(dir.file("memory.txt"), {"q ~ x"}), FileError);
    EXPECT_FALSE(dir.exists("memory.txt"));
    const std::string utf16("\xFF\xFE"
                            "a\0 \0~\0 \0b\0\r\0\n\0",
                            16);
    dir.write("memory.txt", utf16);
    EXPECT_THROW(appendRecordsToMemory(dir.file("memory.txt"), {"q ~ x"}), FileError);
    EXPECT_EQ(dir.read("memory.txt"), utf16);
}

} // namespace
} // namespace ilvea
