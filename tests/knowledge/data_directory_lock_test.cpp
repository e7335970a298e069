#include "knowledge/data_directory_lock.h"
#include "knowledge/file_error.h"
#include "support/temp_data_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectoryLock, OneHolderAtATimeAndTheLockEndsWithItsHolder) {
    test::TempDataDir dir;
    fs::create_directory(dir.file("other"));
    {
        std::optional<DataDirectoryLock> first = DataDirectoryLock::tryAcquire(dir.path());
        ASSERT_TRUE(first);
        EXPECT_FALSE(DataDirectoryLock::tryAcquire(dir.path()));
        // Another directory is another lock.
        EXPECT_TRUE(DataDirectoryLock::tryAcquire(dir.file("other")));
        // A moved lock is still held.
        DataDirectoryLock moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(DataDirectoryLock::tryAcquire(dir.path()));
    }
    EXPECT_TRUE(DataDirectoryLock::tryAcquire(dir.path()));
    EXPECT_THROW(DataDirectoryLock::tryAcquire(dir.file("missing")), FileError);
}

TEST(DataDirectoryLock, LeftoverTemporaryFilesOfInterruptedSavesAreRemoved) {
    test::TempDataDir dir;
    const std::vector<std::string> leftovers = {".memory.txt.saving-4242-0",
                                                ".ilvea3.jpg.saving-1-17", "memory.index"};
    const std::vector<std::string> kept = {
        ".memory.txt.saving-x-1", ".saving-1-2", "memory.txt.saving-1-2", ".memory.txt.saving-12",
        ".notes.saving-",         "memory.txt",  "memory.index.txt",
    };
    for (const std::string& name : leftovers)
        dir.write(name, "half a memory");
    for (const std::string& name : kept)
        dir.write(name, "the user's");
    fs::create_directory(dir.file(".folder.saving-1-1"));

    removeLeftoverTemporaryFiles(dir.path());

    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(dir.read(name), "the user's") << name;
    EXPECT_TRUE(fs::is_directory(dir.file(".folder.saving-1-1")));
}

} // namespace
} // namespace ilvea
