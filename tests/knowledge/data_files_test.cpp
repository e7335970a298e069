#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"
#include "knowledge/write_failure.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ilvea {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `action`, expects a FileError for `path` whose text names the path.
template <typename Action> void expectFileError(const fs::path& path, Action action) {
    try {
        action();
        ADD_FAILURE() << "no FileError for " << path;
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_NE(std::string(error.what()).find("\"" + path.string() + "\""), std::string::npos)
            << error.what();
    }
}

TEST(DataFiles, DataDirectoryIsTheWorkingDirectoryReadAtEachUse) {
    test::TempDataDir dir;
    EXPECT_EQ(dataDirectory(), dir.path());
    EXPECT_EQ(dataFile(kMemoryFile), dir.path() / "memory.txt");
    fs::create_directory(dir.file("other"));
    fs::current_path(dir.file("other"));
    EXPECT_EQ(dataFile(kLogFile), dir.path() / "other" / "log.txt");
}

TEST(DataFiles, ConversationPicturesStayInsideTheDataDirectory) {
    test::TempDataDir dir;
    dir.write("cat.jpg", "jpeg");
    dir.write(".jpg", "jpeg"); // what an empty picture request asks for
    dir.write("a b.jpg", "jpeg");
    fs::create_directory(dir.file("a"));
    dir.write("a/b.jpg", "jpeg");
    fs::create_directory(dir.file("folder.jpg"));
    fs::create_directory(dir.file("sub"));
    fs::current_path(dir.file("sub"));
    test::TempDataDir other; // a second directory, outside the first
    other.write("x.jpg", "jpeg");
    fs::current_path(dir.path());
    // Links: to a picture of the data directory (shown), and out of it (never).
    fs::create_symlink(dir.file("a") / "b.jpg", dir.file("inner.jpg"));
    fs::create_symlink(other.file("x.jpg"), dir.file("evil.jpg"));
    fs::create_symlink("../" + other.path().filename().string() + "/x.jpg",
                       dir.file("relative-evil.jpg"));

    for (const char* name : {"cat.jpg", ".jpg", "a b.jpg", "inner.jpg"})
        EXPECT_EQ(conversationPicture(name), dir.file(name)) << name;

    const std::string outside = other.file("x.jpg").string();
    const std::string rejected[] = {
        "../x.jpg",
        "/etc/x.jpg",
        outside,
        "a/b.jpg",
        "sub/../cat.jpg",
        "./cat.jpg",
        "..",
        ".",
        "",
        "folder.jpg",
        "missing.jpg",
        "evil.jpg",
        "relative-evil.jpg",
        std::string("cat.jpg\0/x", 10),
    };
    for (const std::string& name : rejected)
        EXPECT_EQ(conversationPicture(name), fs::path()) << name;
}

TEST(DataFiles, LogIsCreatedWhenMissingAndAppendedWithCrLf) {
    test::TempDataDir dir;
    createLogIfMissing();
    ASSERT_TRUE(dir.exists("log.txt"));
    EXPECT_EQ(dir.read("log.txt"), "");

    appendLogLine("user input:=  Who are you   bots response:= i am ilvea");
    appendLogLine("\xC3\xA4");
    EXPECT_EQ(dir.read("log.txt"),
              "user input:=  Who are you   bots response:= i am ilvea\r\n\xC3\xA4\r\n");
    createLogIfMissing(); // an existing log is left alone
    EXPECT_EQ(dir.read("log.txt"),
              "user input:=  Who are you   bots response:= i am ilvea\r\n\xC3\xA4\r\n");

    fs::remove(dir.file("log.txt"));
    appendLogLine("");
    EXPECT_EQ(dir.read("log.txt"), "\r\n");
}

TEST(DataFiles, FailingLogAppendThrowsNamingThePath) {
    test::TempDataDir dir;
    fs::create_directory(dir.file("log.txt"));
    expectFileError(dir.file("log.txt"), [] { appendLogLine("x"); });
    createLogIfMissing(); // something is there already: nothing to create

    fs::remove(dir.file("log.txt"));
    dir.write("log.txt", "old\r\n");
    {
        test::FileSizeLimit limit(8);
        expectFileError(dir.file("log.txt"), [] { appendLogLine("too long for the limit"); });
    }
    // The part that did fit is taken back: the next line does not get glued onto it.
    EXPECT_EQ(dir.read("log.txt"), "old\r\n");
    appendLogLine("next");
    EXPECT_EQ(dir.read("log.txt"), "old\r\nnext\r\n");
}

// A FIFO or a directory where a data file belongs is refused at once, saying why,
// instead of blocking the program or giving a misleading reason.
TEST(DataFiles, DataFilesThatAreNotRegularFilesAreRefusedAtOnce) {
    test::TempDataDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"fifo", "named pipe"}, {"folder", "directory"}};
    for (const auto& c : cases) {
        try {
            readFileBytes(dir.file(c.name));
            ADD_FAILURE() << c.name << " was read";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), dir.file(c.name));
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
    ASSERT_EQ(::mkfifo(dir.file("log.txt").c_str(), 0600), 0);
    try {
        appendLogLine("x");
        ADD_FAILURE() << "appended to a FIFO";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("named pipe"), std::string::npos) << error.what();
    }
}

TEST(DataFiles, ReadFileBytesGivesTheExactBytesOrNamesThePath) {
    test::TempDataDir dir;
    const std::string bytes("a\0\r\n\xFF", 5);
    dir.write("f.bin", bytes);
    EXPECT_EQ(readFileBytes(dir.file("f.bin")), bytes);
    dir.write("empty", "");
    EXPECT_EQ(readFileBytes(dir.file("empty")), "");
    expectFileError(dir.file("missing"), [&] { readFileBytes(dir.file("missing")); });
    expectFileError(dir.path(), [&] { readFileBytes(dir.path()); });
}

TEST(AtomicWrite, ReplacesTheContentAndLeavesNoTemporaryFile) {
    test::TempDataDir dir;
    writeFileAtomically(dir.file("memory.txt"), "first\r\n");
    EXPECT_EQ(dir.read("memory.txt"), "first\r\n");
    ::chmod(dir.file("memory.txt").c_str(), 0640);
    writeFileAtomically(dir.file("memory.txt"), "");
    EXPECT_EQ(dir.read("memory.txt"), "");
    EXPECT_EQ(fs::status(dir.file("memory.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"memory.txt"});
}

TEST(AtomicWrite, FailedWriteKeepsTheOldFileByteIdentical) {
    test::TempDataDir dir;
    const std::string old = "old record ~ kept\r\n";
    dir.write("memory.txt", old);
    {
        // Like a full disk: the write stops part way, whoever runs the test.
        test::FileSizeLimit limit(4);
        expectFileError(dir.file("memory.txt"), [&] {
            writeFileAtomically(dir.file("memory.txt"), std::string(1000, 'x'));
        });
    }
    EXPECT_EQ(dir.read("memory.txt"), old);
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"memory.txt"});
}

TEST(AtomicWrite, ImpossibleTargetsThrowNamingThePath) {
    test::TempDataDir dir;
    fs::create_directory(dir.file("folder"));
    const fs::path targets[] = {dir.file("no-such-dir") / "memory.txt", dir.file("folder")};
    for (const fs::path& target : targets)
        expectFileError(target, [&] { writeFileAtomically(target, "x\r\n"); });
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
}

TEST(AtomicWrite, ReadOnlyDirectoryOrFileIsNotWritten) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores permission bits; the write-failure tests cover this path";
    test::TempDataDir dir;
    dir.write("memory.txt", "old\r\n");
    fs::create_directory(dir.file("ro"));
    dir.write("ro/memory.txt", "old\r\n");
    ::chmod(dir.file("memory.txt").c_str(), 0444);
    ::chmod(dir.file("ro").c_str(), 0555);
    for (const fs::path& target : {dir.file("memory.txt"), dir.file("ro") / "memory.txt"}) {
        expectFileError(target, [&] { writeFileAtomically(target, "new\r\n"); });
        EXPECT_EQ(readFileBytes(target), "old\r\n");
    }
}

TEST(AtomicWrite, ALinkedFileIsReplacedWhereItLies) {
    test::TempDataDir dir;
    fs::create_directory(dir.file("real"));
    dir.write("real/memory.txt", "old\r\n");
    fs::create_symlink(dir.file("real") / "memory.txt", dir.file("memory.txt"));
    writeFileAtomically(dir.file("memory.txt"), "new\r\n");
    EXPECT_TRUE(fs::is_symlink(dir.file("memory.txt")));
    EXPECT_EQ(dir.read("real/memory.txt"), "new\r\n");
}

} // namespace
} // namespace ilvea
