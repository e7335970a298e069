#pragma once
// Low-level file access for the knowledge store: reading in chunks, and replacing
// a file's content atomically. Every failure is a FileError naming the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ilvea {

// What tells one state of a file from another without reading it: the same inode
// with the same size and times has not been written since.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Whether `name` is that of a temporary file a save of this program writes
// beside its target before renaming it into place.
bool isTemporarySiblingName(std::string_view name);

// Why a file of this type (st_mode) cannot be one of the program's data files.
std::string notARegularFile(unsigned mode);

// Write everything, retrying short writes and interruptions; 0 or an errno value.
// `writeAllAt` writes at `offset` instead of the file's position.
int writeAll(int fd, std::string_view bytes);
int writeAllAt(int fd, std::string_view bytes, std::uint64_t offset);

class ReadableFile {
public:
    explicit ReadableFile(const std::filesystem::path& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // The size when opened; only a hint, the file may change while it is read.
    std::size_t sizeHint() const { return sizeHint_; }
    // The file as it is now.
    FileIdentity identity() const;
    // Fills `buffer` as far as the file goes; fewer than `size` bytes only at its end.
    std::size_t read(char* buffer, std::size_t size);
    // The same from `offset` on, leaving the position where it was.
    std::size_t readAt(char* buffer, std::size_t size, std::uint64_t offset) const;
    int descriptor() const { return fd_; }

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
    // Returns the identity of the file now in place.
    FileIdentity commit();

private:
    [[noreturn]] void fail(int error);

    std::filesystem::path path_;   // as the caller named it, for messages
    std::filesystem::path target_; // where the content really goes
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool finished_ = false; // renamed into place, or already cleaned up
};

// The identity of the regular file at `path`; nothing when there is none.
std::optional<FileIdentity> identityOfFile(const std::filesystem::path& path);

// Adds `bytes` at the end of the file at `path`, but only while it is still in the
// state `expected`: then the new identity of the file is returned, the bytes made
// durable first when `durable` is set. Returns nothing, and writes nothing, when
// the file is gone or has changed. A journal beside the file covers the write, so
// that a crash in the middle of it is repaired at the next start. A failed write
// is cut off again, leaving the file exactly as it was, and throws FileError.
// Another writer who writes at the same moment keeps their bytes: the new ones
// go after whatever the file ends with then, and `othersWrote`, when given, is
// set when the file no longer ends with them alone (it should be read again).
std::optional<FileIdentity> appendToUnchangedFile(const std::filesystem::path& path,
                                                  const FileIdentity& expected,
                                                  std::string_view bytes, bool durable = true,
                                                  bool* othersWrote = nullptr);

// Whole file as bytes; throws FileError naming the path.
std::string readFileBytes(const std::filesystem::path& path);
// Atomic replace of a file's content (temporary file beside it, flushed,
// renamed over it); throws FileError naming the path, old file left intact.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Makes what was written to the file at `path` durable; a file that is gone is
// skipped. Throws FileError naming the path when the flush fails.
void syncFile(const std::filesystem::path& path);

} // namespace ilvea
