#include "knowledge/data_directory_lock.h"

#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace ilvea {

namespace fs = std::filesystem;

std::optional<DataDirectoryLock> DataDirectoryLock::tryAcquire(const fs::path& directory) {
    // The directory itself carries the lock: no lock file to create, to leave
    // behind or to be deleted by someone tidying up.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(directory, std::string("Cannot open the data directory (") +
                                       std::strerror(errno) + ")");
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::nullopt;
        throw FileError(directory, std::string("Cannot lock the data directory (") +
                                       std::strerror(error) + ")");
    }
    return DataDirectoryLock(fd);
}

DataDirectoryLock::DataDirectoryLock(DataDirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataDirectoryLock& DataDirectoryLock::operator=(DataDirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DataDirectoryLock::~DataDirectoryLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

void removeLeftoverTemporaryFiles(const fs::path& directory) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if ((isTemporarySiblingName(name) || name == kRetiredIndexFile) &&
            entry.is_regular_file(ignored))
            fs::remove(entry.path(), ignored);
    }
}

} // namespace ilvea
