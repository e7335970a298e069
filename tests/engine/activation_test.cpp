#include "engine/activation.h"
#include "engine/save_memory.h"
#include "knowledge/file_error.h"
#include "knowledge/seed.h"
#include "knowledge/write_failure.h"
#include "support/temp_data_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace ilvea {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string seedFile() {
    std::string file;
    for (std::string_view record : seedRecords())
        file.append(record).append("\r\n");
    return file;
}

// State an earlier activation and turns could have left behind.
Conversation usedConversation() {
    Conversation c;
    for (int i = 0; i < 40; ++i)
        c.DATA.append("old ~ record");
    c.NUMOFLINES = 39;
    c.REPLACEMENTS.append("old = new");
    c.REPLACEMENTSA = {"old"};
    c.REPLACEMENTSB = {"new"};
    c.THERESULTS = {"old ~ record"};
    c.SUBJECTS = "s=bio.sbj";
    return c;
}

TEST(Activation, FirstStartSeedsMemoryFile) {
    test::TempDataDir dir;
    Conversation c = usedConversation();
    reloadFromDataFiles(c);

    EXPECT_EQ(dir.read("memory.txt"), seedFile());
    ASSERT_EQ(c.DATA.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(c.DATA[i], seedRecords()[i]);
    EXPECT_EQ(c.NUMOFLINES, 9);
    EXPECT_EQ(c.SUBJECTS, "");
    EXPECT_TRUE(c.REPLACEMENTS.empty());
    EXPECT_TRUE(c.REPLACEMENTSA.empty());
    EXPECT_TRUE(c.REPLACEMENTSB.empty());
    EXPECT_EQ(c.THERESULTS, Lines{"old ~ record"}); // not the activation's business

    // The next activation loads the file it wrote.
    reloadFromDataFiles(c);
    EXPECT_EQ(c.DATA.toVector(), Lines(seedRecords().begin(), seedRecords().end()));
    EXPECT_EQ(dir.read("memory.txt"), seedFile());
}

TEST(Activation, ExistingEmptyMemoryIsLoadedAndNotSeeded) {
    test::TempDataDir dir;
    dir.write("memory.txt", "");
    Conversation c = usedConversation();
    reloadFromDataFiles(c);
    EXPECT_TRUE(c.DATA.empty());
    EXPECT_EQ(c.NUMOFLINES, -1);
    EXPECT_EQ(dir.read("memory.txt"), "");
}

TEST(Activation, MemoryLinesAreLoadedInFileOrder) {
    test::TempDataDir dir;
    std::string file;
    for (int i = 0; i < 99; ++i)
        file += "line " + std::to_string(i) + " ~ answer\r\n";
    file += "\r\n"; // the hundredth line is empty
    dir.write("memory.txt", file);
    Conversation c;
    reloadFromDataFiles(c);
    ASSERT_EQ(c.DATA.size(), 100u);
    EXPECT_EQ(c.DATA[0], "line 0 ~ answer");
    EXPECT_EQ(c.DATA[98], "line 98 ~ answer");
    EXPECT_EQ(c.DATA[99], "");
    EXPECT_EQ(c.NUMOFLINES, 99);
    EXPECT_EQ(dir.read("memory.txt"), file);
}

TEST(Activation, ReplacementPairsStayAlignedWithTheirLines) {
    test::TempDataDir dir;
    dir.write("replacements.txt", "u = you\n = x\nabcde\n\nim = i am = really\n");
    dir.write("memory.txt", "a ~ b\r\n");
    Conversation c = usedConversation();
    reloadFromDataFiles(c);
    EXPECT_EQ(c.REPLACEMENTS.toVector(),
              (Lines{"u = you", " = x", "abcde", "", "im = i am = really"}));
    EXPECT_EQ(c.REPLACEMENTSA, (Lines{"u", "", "", "", "im"}));
    EXPECT_EQ(c.REPLACEMENTSB, (Lines{"you", "x", "cde", "", "i am = really"}));
    EXPECT_EQ(c.DATA.toVector(), Lines{"a ~ b"});
    EXPECT_EQ(c.NUMOFLINES, 0);
}

// An unreadable replacements.txt is reported, but the memory is still loaded (or
// seeded): a memory left empty would be saved over the user's lines later.
TEST(Activation, UnreadableReplacementsIsReportedAfterTheMemoryIsLoaded) {
    for (const bool memoryThere : {true, false}) {
        SCOPED_TRACE(memoryThere ? "memory.txt there" : "memory.txt missing");
        test::TempDataDir dir;
        fs::create_directory(dir.file("replacements.txt"));
        if (memoryThere)
            dir.write("memory.txt", "a ~ b\r\nc ~ d\r\n");
        Conversation c = usedConversation();
        try {
            reloadFromDataFiles(c);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), dir.file("replacements.txt"));
        }
        EXPECT_TRUE(c.REPLACEMENTS.empty());
        EXPECT_TRUE(c.REPLACEMENTSA.empty());
        EXPECT_EQ(c.SUBJECTS, "");
        EXPECT_EQ(c.DATA.size(), memoryThere ? 2u : 10u);
        EXPECT_EQ(c.NUMOFLINES, memoryThere ? 1 : 9);
        EXPECT_EQ(dir.read("memory.txt"), memoryThere ? "a ~ b\r\nc ~ d\r\n" : seedFile());
        EXPECT_FALSE(c.memoryUnread);
    }
}

TEST(Activation, UnreadableMemoryKeepsTheReplacementPairs) {
    test::TempDataDir dir;
    dir.write("replacements.txt", "u = you\r\n");
    fs::create_directory(dir.file("memory.txt"));
    Conversation c = usedConversation();
    try {
        reloadFromDataFiles(c);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.file("memory.txt"));
    }
    EXPECT_EQ(c.REPLACEMENTSA, Lines{"u"});
    EXPECT_EQ(c.REPLACEMENTSB, Lines{"you"});
    EXPECT_TRUE(c.DATA.empty());
    EXPECT_EQ(c.NUMOFLINES, -1);
    EXPECT_TRUE(c.memoryUnread);
}

// After memory.txt could not be read, DATA holds only what was learnt since:
// saving it would replace the user's memory, so the save refuses.
TEST(Activation, NoSaveOverAMemoryThatCouldNotBeRead) {
    test::TempDataDir dir;
    dir.write("memory.txt", "kept ~ line\r\n");
    Conversation c;
    c.DATA.append("learnt ~ line");
    c.memoryUnread = true;
    try {
        saveMemory(c);
        ADD_FAILURE() << "saved";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.file("memory.txt"));
    }
    EXPECT_EQ(dir.read("memory.txt"), "kept ~ line\r\n");

    // A later activation that reads the file makes saving possible again.
    reloadFromDataFiles(c);
    EXPECT_FALSE(c.memoryUnread);
    c.DATA.append("learnt ~ line");
    saveMemory(c);
    EXPECT_EQ(dir.read("memory.txt"), "kept ~ line\r\nlearnt ~ line\r\n");
}

TEST(Activation, MemoryThatCannotBeCreatedKeepsTheSeedInMemory) {
    test::TempDataDir dir;
    Conversation c = usedConversation();
    {
        test::FileSizeLimit limit(16); // the seed is larger: the save fails whoever runs this
        EXPECT_THROW(reloadFromDataFiles(c), FileError);
    }
    EXPECT_FALSE(dir.exists("memory.txt"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_EQ(c.DATA.size(), 10u);
    EXPECT_EQ(c.NUMOFLINES, 9);
}

// Returning to the main window after a save reads memory.txt again; when the file
// holds exactly what DATA wrote, the lines stay as they are and the index over them
// is not built again. Anything that would read back differently is read.
TEST(Activation, MemorySavedByDataIsNotReadAgain) {
    test::TempDataDir dir;
    dir.write("memory.txt", "hello ~ hi\r\nwho are you ~ ilvea\r\n");
    Conversation c;
    reloadFromDataFiles(c);
    c.DATA.append("learnt ~ line");
    saveMemory(c);
    const std::uint64_t kept = c.DATA.generation();
    c.SUBJECTS = "s=bio.sbj";

    reloadFromDataFiles(c);
    EXPECT_EQ(c.DATA.generation(), kept);
    EXPECT_EQ(c.DATA.toVector(), (Lines{"hello ~ hi", "who are you ~ ilvea", "learnt ~ line"}));
    EXPECT_EQ(c.NUMOFLINES, 2);
    EXPECT_EQ(c.SUBJECTS, "");

    // A learnt line with a line break in it comes back as two lines.
    c.DATA.append("two\nlines ~ x");
    saveMemory(c);
    reloadFromDataFiles(c);
    EXPECT_NE(c.DATA.generation(), kept);
    EXPECT_EQ(c.DATA.toVector(),
              (Lines{"hello ~ hi", "who are you ~ ilvea", "learnt ~ line", "two", "lines ~ x"}));
    EXPECT_EQ(c.NUMOFLINES, 4);

    // Changed by someone else: read again.
    saveMemory(c);
    dir.write("memory.txt", "edited ~ elsewhere\r\n");
    reloadFromDataFiles(c);
    EXPECT_EQ(c.DATA.toVector(), Lines{"edited ~ elsewhere"});
    EXPECT_EQ(c.NUMOFLINES, 0);

    // Not saved since the last learning: read again, the unsaved line is gone.
    c.DATA.append("unsaved ~ line");
    reloadFromDataFiles(c);
    EXPECT_EQ(c.DATA.toVector(), Lines{"edited ~ elsewhere"});
}

} // namespace
} // namespace ilvea
