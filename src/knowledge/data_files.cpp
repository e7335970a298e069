#include "knowledge/data_files.h"

#include "knowledge/file_error.h"
#include "knowledge/file_io.h"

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
    // A link may point anywhere: only a picture that really lies in the data
    // directory is shown.
    const fs::path real = fs::canonical(candidate, error);
    if (error)
        return {};
    const fs::path directory = fs::canonical(dataDirectory(), error);
    if (error)
        return {};
    const fs::path inside = real.lexically_relative(directory);
    if (inside.empty() || *inside.begin() == "..")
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
    // Not blocking: a FIFO without a reader would otherwise hang the turn.
    Descriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd.valid()) {
        const int error = errno;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            throw FileError(path, "Cannot append to file (" + notARegularFile(info.st_mode) + ")");
        throw FileError(path, withReason("Cannot append to file", error));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FileError(path, withReason("Cannot append to file", errno));
    if (!S_ISREG(info.st_mode))
        throw FileError(path, "Cannot append to file (" + notARegularFile(info.st_mode) + ")");
    // One write call, so the line and its CR LF land together at the end.
    std::string bytes;
    bytes.reserve(line.size() + 2);
    bytes.append(line);
    bytes.append("\r\n");
    if (const int error = writeAll(fd.get(), bytes)) {
        // A line cut short would have the next one glued onto it: take it back.
        if (::ftruncate(fd.get(), info.st_size) != 0) {
            // Nothing more can be done; the error below is what the user needs.
        }
        throw FileError(path, withReason("Cannot append to file", error));
    }
    if (fd.close() != 0)
        throw FileError(path, withReason("Cannot append to file", errno));
}

} // namespace ilvea
