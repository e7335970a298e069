#pragma once
// Low-level file access for the knowledge store: reading in chunks, and replacing
// a file's content atomically. Every failure is a FileError naming the file.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace ilvea {

class ReadableFile {
public:
    explicit ReadableFile(const std::filesystem::path& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // The size when opened; only a hint, the file may change while it is read.
    std::size_t sizeHint() const { return sizeHint_; }
    // Fills `buffer` as far as the file goes; fewer than `size` bytes only at its end.
    std::size_t read(char* buffer, std::size_t size);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::size_t sizeHint_ = 0;
};

// A new content is written to a temporary file beside the target; commit() makes
// it durable and renames it over the target. Until then, and on any failure, the
// target stays as it was and the temporary file is removed.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    [[noreturn]] void fail(int error);

    std::filesystem::path path_;   // as the caller named it, for messages
    std::filesystem::path target_; // where the content really goes
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool finished_ = false; // renamed into place, or already cleaned up
};

} // namespace ilvea
