#pragma once
// Whether a file is still what this program last wrote to or read from it, with
// only another writer's lines added after: one way of telling, for every place
// that keeps another writer's lines when it saves.

#include "knowledge/file_io.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ilvea {

// The bytes the program knows a file began with, told again a block at a time.
class KnownBytes {
public:
    // The blocks given to take(): each this long but the last.
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    virtual ~KnownBytes() = default;
    // Where in the file the known bytes begin, and how many there are.
    virtual std::uint64_t offset() const { return 0; }
    virtual std::uint64_t size() const = 0;
    // Takes the file's next bytes, from offset() on; false once they cannot be
    // the known ones (nothing more is given then).
    virtual bool take(std::string_view block) = 0;
    // Whether all the bytes taken were the known ones.
    virtual bool same() const = 0;
};

// A file as it is now, against what the program knew of it.
struct FileNow {
    FileIdentity file;
    // The file holds the known bytes at their place, and another writer added
    // none or more bytes after them; false without known bytes to compare.
    bool onlyAddedTo = false;
    // Its first bytes (as many as tell its encoding, see memory_file::markOf)
    // and its last one ('\0' for an empty file).
    std::string head;
    char last = '\0';
    // The bytes after the known ones, when asked for and the file was only added to.
    std::string added;
};

// Reads the file at `path` as far as needed to tell: the known bytes, and the
// added ones when `readAdded`. Nothing when it is not a readable regular file
// or changed while it was read.
std::optional<FileNow> fileNowAgainst(const std::filesystem::path& path, KnownBytes* known,
                                      bool readAdded = false);

} // namespace ilvea
