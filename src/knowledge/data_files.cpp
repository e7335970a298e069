#include "knowledge/data_files.h"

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

// Owns a file descriptor so every early exit closes it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result; close can report a delayed write error.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Writes everything, retrying short writes and interruptions; returns 0 or an errno value.
int writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// A name for the temporary file that no other save (of this or another process) uses.
fs::path temporarySibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const std::string name = "." + target.filename().string() + ".saving-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return target.parent_path() / name;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void syncDirectory(const fs::path& directory) {
    Descriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

} // namespace

fs::path dataDirectory() {
    return fs::current_path();
}

fs::path dataFile(std::string_view name) {
    return dataDirectory() / fs::path(std::string(name));
}

fs::path conversationPicture(std::string_view fileName) {
    // A NUL byte would silently cut the name short in the system call.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string_view::npos ||
        fileName.find('\0') != std::string_view::npos)
        return {};
    const fs::path candidate = dataFile(fileName);
    std::error_code error;
    if (!fs::is_regular_file(candidate, error))
        return {};
    return candidate;
}

void createLogIfMissing() {
    const fs::path path = dataFile(kLogFile);
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error)))
        return;
    // O_EXCL: a log that appeared meanwhile is left alone as well.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST)
        throw FileError(path, withReason("Cannot create file", errno));
    if (fd.valid() && fd.close() != 0)
        throw FileError(path, withReason("Cannot create file", errno));
}

void appendLogLine(std::string_view line) {
    const fs::path path = dataFile(kLogFile);
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!fd.valid())
        throw FileError(path, withReason("Cannot append to file", errno));
    // One write call, so the line and its CR LF land together at the end.
    std::string bytes;
    bytes.reserve(line.size() + 2);
    bytes.append(line);
    bytes.append("\r\n");
    if (const int error = writeAll(fd.get(), bytes))
        throw FileError(path, withReason("Cannot append to file", error));
    if (fd.close() != 0)
        throw FileError(path, withReason("Cannot append to file", errno));
}

std::string readFileBytes(const fs::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throw FileError(path, withReason("Cannot read file", errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FileError(path, withReason("Cannot read file", errno));
    std::string bytes;
    // The size is a hint only: read until end of file in case the file grows or shrinks.
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096;
    std::size_t used = 0;
    for (;;) {
        if (used == capacity)
            capacity *= 2;
        bytes.resize(capacity);
        const ssize_t got = ::read(fd.get(), bytes.data() + used, capacity - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(path, withReason("Cannot read file", errno));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

void writeFileAtomically(const fs::path& path, std::string_view bytes) {
    fs::path target = path;
    std::error_code error;
    // A linked memory file is replaced where it really lies, not the link beside it.
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        const fs::path resolved = fs::canonical(path, error);
        if (!error)
            target = resolved;
    }
    // Renaming over a file the user made read-only would bypass that protection.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        throw FileError(path, withReason("Cannot write file", errno));

    const fs::path temporary = temporarySibling(target);
    Descriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid())
        throw FileError(path, withReason("Cannot write file", errno));

    auto fail = [&](int reason) {
        if (fd.valid())
            fd.close();
        ::unlink(temporary.c_str());
        throw FileError(path, withReason("Cannot write file", reason));
    };

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);
    if (const int reason = writeAll(fd.get(), bytes))
        fail(reason);
    if (::fsync(fd.get()) != 0)
        fail(errno);
    if (fd.close() != 0)
        fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        fail(errno);
    syncDirectory(target.parent_path());
}

} // namespace ilvea
