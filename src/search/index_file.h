#pragma once
// The score index kept beside memory.txt between runs, so that a start need not
// build it again. It is only a cache: it is trusted only for the very file it was
// made from (the same inode, size and times, and the same last bytes) and only
// when it reads back whole; anything else is ignored and the index is built.

#include "knowledge/file_io.h"
#include "search/score_index.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace ilvea {

// Which memory.txt, down to its bytes, an index file was made from.
struct IndexStamp {
    FileIdentity memory;
    // A hash of the file's last bytes (up to 64 KiB): a file rewritten in the same
    // place with the same size and times would still have to end alike.
    std::uint64_t tailHash = 0;
    std::uint64_t records = 0;

    bool operator==(const IndexStamp&) const = default;
};

// The stamp of `memory` as it is now, for a list of `records` records read from
// it; none when it cannot be read.
std::optional<IndexStamp> stampOf(const std::filesystem::path& memory, std::uint64_t records);

// Writes `index` (all of `stamp.records` records indexed) to `path`, through a
// temporary file renamed into place. Does nothing, returning false, when the
// disk would keep less than `keepFree` bytes free afterwards, or on any failure;
// the temporary file is removed then.
bool writeIndexFile(const ScoreIndex& index, const IndexStamp& stamp,
                    const std::filesystem::path& path, std::uint64_t keepFree);

// The index in `path`, as that of content generation `generation`, when it was
// made from the file `expected` describes and reads back whole and sound; none
// otherwise.
std::optional<ScoreIndex> readIndexFile(const std::filesystem::path& path,
                                        const IndexStamp& expected, std::uint64_t generation);

// Whether the index file at `path` says it was made from the file `expected`
// describes (only its beginning is read: whether the rest is sound is for
// readIndexFile to find out).
bool indexFileClaims(const std::filesystem::path& path, const IndexStamp& expected);

// Where an index file is kept and the memory file it must have been made from.
struct KeptIndex {
    std::filesystem::path path;
    IndexStamp stamp;
    // About how long reading it takes, and how long loading the memory took;
    // nothing when not known.
    std::chrono::nanoseconds reading{0};
    std::chrono::nanoseconds loading{0};
};

} // namespace ilvea
