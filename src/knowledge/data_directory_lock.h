#pragma once
// One Ilvea per data directory: two of them would each save their own memory
// over the other's. The kernel drops the lock with the process, so a crash
// leaves nothing stale behind.

#include <filesystem>
#include <optional>

namespace ilvea {

class DataDirectoryLock {
public:
    // Takes the lock on `directory`; nothing when another process holds it.
    // Throws FileError naming the directory when it cannot be opened at all.
    static std::optional<DataDirectoryLock> tryAcquire(const std::filesystem::path& directory);

    DataDirectoryLock(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock& operator=(DataDirectoryLock&& other) noexcept;
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
    ~DataDirectoryLock();

private:
    explicit DataDirectoryLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Removes the temporary files that an interrupted save of this program left in
// `directory`, and the index file earlier versions kept there. Only safe while
// holding the directory's lock.
void removeLeftoverTemporaryFiles(const std::filesystem::path& directory);

} // namespace ilvea
