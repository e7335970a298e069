#include "knowledge/append_journal.h"
#include "knowledge/file_io.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <string>

namespace ilvea {
namespace {

namespace fs = std::filesystem;

// What a crash in the middle of an append leaves: the journal written before it,
// and the file with part of the new bytes.
TEST(AppendJournal, AnInterruptedAppendKeepsItsCompleteLinesOnly) {
    const std::string stored = "a ~ b\r\n";
    const struct {
        const char* name;
        std::string added; // the part of the append that reached the file
        std::string expected;
    } cases[] = {
        {"nothing", "", stored},
        {"half a line", "learnt ~ li", stored},
        {"a line without its LF", "learnt ~ line\r", stored},
        {"one whole line", "one ~ 1\r\n", stored + "one ~ 1\r\n"},
        {"one and a half", "one ~ 1\r\ntwo ~", stored + "one ~ 1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDataDir dir;
        const fs::path memory = dir.file("memory.txt");
        dir.write("memory.txt", stored);
        {
            const AppendJournal journal(memory, *identityOfFile(memory));
            dir.write("memory.txt", stored + c.added);
            // The crash: the journal is never removed.
            fs::copy_file(appendJournalPath(memory), dir.file("kept"));
        }
        fs::copy_file(dir.file("kept"), appendJournalPath(memory));

        EXPECT_EQ(repairInterruptedAppend(memory), c.expected != stored + c.added);
        EXPECT_EQ(dir.read("memory.txt"), c.expected);
        EXPECT_FALSE(fs::exists(appendJournalPath(memory)));
    }
}

TEST(AppendJournal, AFinishedAppendOrAReplacedFileIsLeftAlone) {
    test::TempDataDir dir;
    const fs::path memory = dir.file("memory.txt");
    dir.write("memory.txt", "a ~ b\r\n");
    {
        const AppendJournal journal(memory, *identityOfFile(memory));
        EXPECT_TRUE(fs::exists(appendJournalPath(memory)));
    }
    EXPECT_FALSE(fs::exists(appendJournalPath(memory)));
    EXPECT_FALSE(repairInterruptedAppend(memory));

    // A journal about a file that was replaced since (another inode) cuts nothing.
    {
        const AppendJournal journal(memory, *identityOfFile(memory));
        fs::copy_file(appendJournalPath(memory), dir.file("kept"));
    }
    fs::rename(dir.file("kept"), appendJournalPath(memory));
    dir.write("new", "x ~ y\r\nhalf");
    fs::rename(dir.file("new"), memory);
    EXPECT_FALSE(repairInterruptedAppend(memory));
    EXPECT_EQ(dir.read("memory.txt"), "x ~ y\r\nhalf");
    EXPECT_FALSE(fs::exists(appendJournalPath(memory)));
}

} // namespace
} // namespace ilvea
