#include "knowledge/file_io.h"

#include "knowledge/append_journal.h"
#include "knowledge/file_error.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ilvea {

namespace fs = std::filesystem;

namespace {

std::string withReason(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// A name no other save, of this or another process, uses at the same time.
fs::path temporarySibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    // Built with += : GCC 12 at -O3 warns falsely (-Wrestrict) about "." + std::string.
    std::string name = ".";
    name += target.filename().string();
    name += ".saving-";
    name += std::to_string(::getpid());
    name += "-";
    name += std::to_string(counter++);
    return target.parent_path() / name;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void syncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileIdentity identityOf(const struct stat& info) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(info.st_dev);
    id.inode = static_cast<std::uint64_t>(info.st_ino);
    id.size = static_cast<std::uint64_t>(info.st_size);
    id.modifiedSeconds = info.st_mtim.tv_sec;
    id.modifiedNanoseconds = info.st_mtim.tv_nsec;
    id.changedSeconds = info.st_ctim.tv_sec;
    id.changedNanoseconds = info.st_ctim.tv_nsec;
    return id;
}

std::optional<FileIdentity> identityOfOpen(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

// Writes with `write` (at the file's position) or `pwrite` (at `offset`) until all
// is written, retrying short writes and interruptions.
template <typename Write> int writeFully(std::string_view bytes, Write&& write) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    std::uint64_t done = 0;
    while (left > 0) {
        const ssize_t written = write(data, left, done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        done += static_cast<std::uint64_t>(written);
    }
    return 0;
}

} // namespace

bool isTemporarySiblingName(std::string_view name) {
    // "." + target name + ".saving-" + process id + "-" + counter
    const std::size_t mark = name.rfind(".saving-");
    if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark < 2)
        return false;
    const std::string_view numbers = name.substr(mark + 8);
    const std::size_t dash = numbers.find('-');
    const auto allDigits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && allDigits(numbers.substr(0, dash)) &&
           allDigits(numbers.substr(dash + 1));
}

std::string notARegularFile(unsigned mode) {
    if (S_ISDIR(mode))
        return "it is a directory, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a named pipe (FIFO), not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

int writeAll(int fd, std::string_view bytes) {
    return writeFully(bytes, [fd](const char* data, std::size_t size, std::uint64_t) {
        return ::write(fd, data, size);
    });
}

ReadableFile::ReadableFile(const fs::path& path) : path_(path) {
    // Not blocking: a FIFO without a writer would otherwise hang the program here.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        throw FileError(path_, withReason("Cannot read file", errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        throw FileError(path_, withReason("Cannot read file", error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw FileError(path_, "Cannot read file (" + notARegularFile(info.st_mode) + ")");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (info.st_size > 0)
        sizeHint_ = static_cast<std::size_t>(info.st_size);
}

ReadableFile::~ReadableFile() {
    ::close(fd_);
}

FileIdentity ReadableFile::identity() const {
    const std::optional<FileIdentity> id = identityOfOpen(fd_);
    if (!id)
        throw FileError(path_, withReason("Cannot read file", errno));
    return *id;
}

namespace {

// Reads up to `size` bytes into `buffer` by `readSome(at, room, done)` calls,
// again after an interrupted one, until they are all there or the file ends.
template <typename ReadSome>
std::size_t readUpTo(const fs::path& path, char* buffer, std::size_t size, ReadSome readSome) {
    std::size_t used = 0;
    while (used < size) {
        const ssize_t got = readSome(buffer + used, size - used, used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(path, withReason("Cannot read file", errno));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    return used;
}

} // namespace

std::size_t ReadableFile::read(char* buffer, std::size_t size) {
    return readUpTo(path_, buffer, size, [this](char* at, std::size_t room, std::size_t) {
        return ::read(fd_, at, room);
    });
}

std::size_t ReadableFile::readAt(char* buffer, std::size_t size, std::uint64_t offset) const {
    return readUpTo(path_, buffer, size,
                    [this, offset](char* at, std::size_t room, std::size_t done) {
                        return ::pread(fd_, at, room, static_cast<off_t>(offset + done));
                    });
}

std::string readFileBytes(const fs::path& path) {
    ReadableFile file(path);
    // One byte more than the size, so that a file read to its end needs no second round.
    std::string bytes(file.sizeHint() + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        used += file.read(bytes.data() + used, bytes.size() - used);
        if (used < bytes.size())
            break;
        bytes.resize(bytes.size() * 2); // the file grew while it was read
    }
    bytes.resize(used);
    return bytes;
}

void writeFileAtomically(const fs::path& path, std::string_view bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : path_(target), target_(target) {
    std::error_code error;
    // A linked file is replaced where it really lies, not the link beside it.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error)
            target_ = resolved;
    }
    // Renaming over a file the user made read-only would bypass that protection.
    if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0)
        throw FileError(path_, withReason("Cannot write file", errno));

    temporary_ = temporarySibling(target_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw FileError(path_, withReason("Cannot write file", errno));
    // The new file keeps the permissions the old one had.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!finished_)
        ::unlink(temporary_.c_str());
}

void AtomicFileWriter::fail(int error) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    finished_ = true; // nothing left to clean up
    throw FileError(path_, withReason("Cannot write file", error));
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (const int error = writeAll(fd_, bytes))
        fail(error);
}

FileIdentity AtomicFileWriter::commit() {
    if (::fsync(fd_) != 0)
        fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno);
    finished_ = true;
    // Taken after the rename, which may itself touch the file's change time.
    const std::optional<FileIdentity> id = identityOfOpen(fd_);
    ::close(fd_); // the content is durable and in place; nothing is lost if this fails
    fd_ = -1;
    syncDirectory(target_.parent_path());
    // An unknown identity matches no file, so the next save writes everything.
    return id.value_or(FileIdentity{});
}

std::optional<FileIdentity> identityOfFile(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> appendToUnchangedFile(const fs::path& path,
                                                  const FileIdentity& expected,
                                                  std::string_view bytes, bool durable,
                                                  bool* othersWrote) {
    if (othersWrote)
        *othersWrote = false;
    // O_APPEND: were another writer to add to the file between the look at it
    // and the write, the write goes after their bytes instead of over them.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileError(path, withReason("Cannot write file", errno));
    }
    const std::optional<FileIdentity> before = identityOfOpen(fd);
    if (!before || *before != expected) {
        ::close(fd);
        return std::nullopt;
    }
    if (bytes.empty()) {
        ::close(fd);
        return before;
    }
    int error = 0;
    {
        const AppendJournal journal(path, expected);
        error = writeAll(fd, bytes);
        if (error == 0 && durable && ::fdatasync(fd) != 0)
            error = errno;
        if (error != 0) {
            // Whatever part of the new lines got written goes again; the old ones were
            // never touched.
            if (::ftruncate(fd, static_cast<off_t>(expected.size)) == 0)
                ::fdatasync(fd);
        }
    }
    if (error != 0) {
        ::close(fd);
        throw FileError(path, withReason("Cannot write file", error));
    }
    const std::optional<FileIdentity> after = identityOfOpen(fd);
    ::close(fd);
    if (!after)
        return FileIdentity{};
    const std::optional<FileIdentity> named = identityOfFile(path);
    if (!named || named->device != after->device || named->inode != after->inode)
        return std::nullopt; // replaced meanwhile: the bytes went to the old file
    if (othersWrote && after->size != expected.size + bytes.size())
        *othersWrote = true;
    return after;
}

void syncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    const int result = ::fdatasync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        throw FileError(path, withReason("Cannot write file", error));
}

} // namespace ilvea
