#include "knowledge/file_error.h"
#include "knowledge/first_use.h"
#include "support/temp_data_dir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ilvea {
namespace {

namespace fs = std::filesystem;

// Sets (or unsets) an environment variable for one test and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            previous_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FirstUse : public ::testing::Test {
protected:
    FirstUse() {
        fs::create_directory(dir.file("samples"));
        dir.write("samples/memory.txt", "hi ~ hello\r\n");
        dir.write("samples/help.txt", "help\r\n");
        dir.write("samples/ilvea0.jpg", std::string("\xff\xd8\xff\x00jpeg", 8));
        fs::create_directory(dir.file("samples/not-a-file"));
    }
    test::TempDataDir dir;
    fs::path samples() const { return dir.file("samples"); }
};

TEST_F(FirstUse, MissingDirectoryIsCreatedWithParentsAndFilledByteForByte) {
    const fs::path data = dir.file("home/.local/share/ilvea");
    EXPECT_EQ(copyMissingSampleFiles(data, samples()), 3);
    EXPECT_EQ(namesIn(data), (std::vector<std::string>{"help.txt", "ilvea0.jpg", "memory.txt"}));
    EXPECT_EQ(dir.read("home/.local/share/ilvea/memory.txt"), "hi ~ hello\r\n");
    EXPECT_EQ(dir.read("home/.local/share/ilvea/ilvea0.jpg"),
              std::string("\xff\xd8\xff\x00jpeg", 8));
}

TEST_F(FirstUse, EmptyDirectoryIsFilled) {
    fs::create_directory(dir.file("data"));
    EXPECT_EQ(copyMissingSampleFiles(dir.file("data"), samples()), 3);
    EXPECT_EQ(dir.read("data/help.txt"), "help\r\n");
}

TEST_F(FirstUse, FilesThereAreNeverReplacedAndMissingOnesAreCopied) {
    fs::create_directory(dir.file("data"));
    dir.write("data/memory.txt", "learnt ~ by the user\r\n");
    // As a fill cut short by a full disk leaves it, or as the user left it.
    EXPECT_EQ(copyMissingSampleFiles(dir.file("data"), samples()), 2);
    EXPECT_EQ(dir.read("data/memory.txt"), "learnt ~ by the user\r\n");
    EXPECT_EQ(dir.read("data/help.txt"), "help\r\n");
    EXPECT_EQ(namesIn(dir.file("data")),
              (std::vector<std::string>{"help.txt", "ilvea0.jpg", "memory.txt"}));
}

TEST_F(FirstUse, SecondCallChangesNothing) {
    const fs::path data = dir.file("data");
    ASSERT_EQ(copyMissingSampleFiles(data, samples()), 3);
    dir.write("data/memory.txt", "changed\r\n");
    EXPECT_EQ(copyMissingSampleFiles(data, samples()), 0);
    EXPECT_EQ(dir.read("data/memory.txt"), "changed\r\n");
}

TEST_F(FirstUse, MissingSampleDataIsReportedAfterTheDirectoryIsMade) {
    const fs::path data = dir.file("data");
    try {
        copyMissingSampleFiles(data, dir.file("nowhere"));
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.file("nowhere"));
    }
    EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(FirstUse, DirectoryThatCannotBeCreatedIsReportedByPath) {
    dir.write("blocker", "a file where a directory should go");
    const fs::path data = dir.file("blocker/ilvea");
    try {
        copyMissingSampleFiles(data, samples());
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), data);
        EXPECT_NE(std::string(error.what()).find(data.string()), std::string::npos);
    }
}

TEST(UserDataDirectory, FollowsXdgDataHome) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(userDataDirectory(), fs::path("/srv/data/ilvea"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(userDataDirectory(), fs::path("/home/someone/.local/share/ilvea"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(userDataDirectory(), fs::path("/home/someone/.local/share/ilvea"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");
        EXPECT_EQ(userDataDirectory(), fs::path("/home/someone/.local/share/ilvea"));
    }
}

TEST(InstalledSampleDirectory, LiesInShareBesideBin) {
    EXPECT_EQ(installedSampleDirectory("/usr/bin/ilvea"), fs::path("/usr/share/ilvea"));
    EXPECT_EQ(installedSampleDirectory("/opt/x/bin/ilvea"), fs::path("/opt/x/share/ilvea"));
    // Without an argument it starts from this very test executable.
    EXPECT_EQ(installedSampleDirectory(),
              (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "share/ilvea")
                  .lexically_normal());
}

} // namespace
} // namespace ilvea
