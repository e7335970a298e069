/*
 * Keeps a built score index in a file and reads it back, tied by a stamp to the memory file it was
 * made from. Writing first measures the shard with a Writer that has no file, then writes header,
 * stamp, shard and a closing hash to a temporary file that is renamed into place. Reading goes the
 * same way in the same order: header and stamp are compared first, then the shard is read, the
 * hash checked and the indices inside tested against their bounds. Writer and Reader share the
 * padding and the hash, and both remember a first failure, so callers can run several steps and
 * check once. Whatever fails on reading yields no index rather than a partial one.
 */
#include "search/index_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ilvea {

namespace {

namespace fs = std::filesystem;

// Eight characters without a terminating zero, so that it fills exactly one word of the file.
constexpr char kMagic[8] = {'I', 'L', 'V', 'E', 'A', 'I', 'X', '1'};
// Changes whenever what the file holds, or how, changes: an older file is then
// simply not used.
constexpr std::uint64_t kFormat = 5;
// Tells a file written on a machine of another byte order or word size.
constexpr std::uint64_t kByteOrder = 0x0102030405060708ull | (sizeof(std::size_t) << 4);
// Only this much of the end of the memory file is hashed for a stamp, so stamping costs the same
// however large the file grows.
constexpr std::size_t kTailBytes = 64 * 1024;

// A hash of the file's content, eight bytes at a time: the file is a run of
// eight-byte words, each part padded to a whole number of them.
class ContentHash {
public:
    // The last word of each call is filled up with zeros, so where calls are split matters: 5
    // bytes and then 3 make two steps, 8 at once make one. Data passed in pieces must therefore be
    // cut at multiples of eight, except for its last piece. No bytes leave the hash as it was.
    void add(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, std::min<std::size_t>(8, bytes - i));
            h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
            // A multiplication carries differences only towards the higher bits; the shift brings
            // them back down before the next word comes in.
            h_ ^= h_ >> 29;
        }
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// Rounds up to a multiple of eight: 13 becomes 20 and, with the low three bits cleared, 16; 16
// stays 16 and 0 stays 0.
std::size_t padded(std::size_t bytes) {
    return (bytes + 7) & ~std::size_t{7};
}

// Writes the file, or with no file only counts the bytes it would write.
class Writer {
public:
    // The file stays the caller's to close. With a null one, only written() is of use; finish()
    // needs a file.
    explicit Writer(std::FILE* file) : file_(file) {}

    void bytes(const void* data, std::size_t size) {
        written_ += padded(size);
        if (!file_)
            return;
        static constexpr char kZeros[8] = {};
        // Written in pieces, so that the hash and the write go over the same
        // bytes while they are still in the cache.
        constexpr std::size_t kPiece = 1 << 20;
        const auto* p = static_cast<const char*>(data);
        // An empty part skips the loop, so its data pointer may be null. The piece size is a
        // multiple of eight, so only the last piece can end inside a word.
        for (std::size_t at = 0; at < size; at += kPiece) {
            const std::size_t n = std::min(kPiece, size - at);
            hash_.add(p + at, n);
            // Once a write has failed, `ok_` keeps all later ones from being tried, and finish()
            // reports it.
            ok_ = ok_ && std::fwrite(p + at, 1, n, file_) == n;
        }
        const std::size_t pad = padded(size) - size;
        if (pad > 0) {
            ok_ = ok_ && std::fwrite(kZeros, 1, pad, file_) == pad;
            // The hash took the last piece whole, padding with zeros itself.
        }
    }
    void word(std::uint64_t value) { bytes(&value, sizeof value); }
    // The count, then the elements as they lie in memory, which suits only plain values without
    // pointers. Three 4-byte elements take 8 bytes for the count and 16 for the data, padding
    // included.
    template <typename Vector> void vector(const Vector& v) {
        word(v.size());
        bytes(v.data(), v.size() * sizeof(typename Vector::value_type));
    }
    // The hash bypasses bytes(), since it can't cover itself; written() doesn't count it either.
    // Success here still leaves data in the stream's buffer, so the caller has to check the
    // closing too.
    bool finish() {
        const std::uint64_t total = hash_.value();
        ok_ = ok_ && std::fwrite(&total, 1, sizeof total, file_) == sizeof total;
        return ok_;
    }
    std::uint64_t written() const { return written_; }

private:
    std::FILE* file_;
    ContentHash hash_;
    std::uint64_t written_ = 0;
    bool ok_ = true;
};

// Mirrors Writer call by call. `left_` is what the file still holds, padding and closing hash
// included, and nothing is read beyond it; after a first failure every further read is refused.
class Reader {
public:
    Reader(std::FILE* file, std::uint64_t size) : file_(file), left_(size) {}

    bool bytes(void* data, std::size_t size) {
        const std::size_t whole = padded(size);
        if (!ok_ || whole > left_) {
            ok_ = false;
            return false;
        }
        auto* p = static_cast<char*>(data);
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t at = 0; ok_ && at < size; at += kPiece) {
            const std::size_t n = std::min(kPiece, size - at);
            ok_ = std::fread(p + at, 1, n, file_) == n;
            if (ok_)
                hash_.add(p + at, n);
        }
        char pad[8];
        if (ok_ && whole > size)
            ok_ = std::fread(pad, 1, whole - size, file_) == whole - size;
        left_ -= whole;
        return ok_;
    }
    // Gives 0 once reading has failed, which is also a possible value: ok() has to be asked before
    // the result is relied on.
    std::uint64_t word() {
        std::uint64_t value = 0;
        bytes(&value, sizeof value);
        return value;
    }
    template <typename Vector> bool vector(Vector& v) {
        using T = typename Vector::value_type;
        // The comparison divides what is left instead of multiplying the count, as a huge count
        // could wrap round to a small size. With 80 bytes left, 20 elements of 4 bytes pass and 21
        // don't.
        const std::uint64_t count = word();
        // A count the rest of the file cannot hold is damage, not a size to allocate.
        if (!ok_ || count > left_ / sizeof(T)) {
            ok_ = false;
            return false;
        }
        v.resize(count);
        return bytes(v.data(), count * sizeof(T));
    }
    // Whether everything read so far hashes to the hash that ends the file, and
    // nothing follows it.
    bool finish() {
        // Taken before the stored hash is read, and that one is read directly, not through
        // bytes(), which would mix it in. Exactly eight bytes must be left: fewer mean a file cut
        // short, more mean something follows.
        const std::uint64_t expected = hash_.value();
        std::uint64_t stored = 0;
        if (!ok_ || left_ != sizeof stored ||
            std::fread(&stored, 1, sizeof stored, file_) != sizeof stored)
            return false;
        return stored == expected;
    }
    bool ok() const { return ok_; }

private:
    std::FILE* file_;
    std::uint64_t left_;
    ContentHash hash_;
    bool ok_ = true;
};

// Nine words, in the order readStamp takes them. The signed times go through unsigned words and
// come back unchanged, negative ones too.
void writeStamp(Writer& out, const IndexStamp& stamp) {
    const FileIdentity& f = stamp.memory;
    for (const std::uint64_t w :
         {f.device, f.inode, f.size, static_cast<std::uint64_t>(f.modifiedSeconds),
          static_cast<std::uint64_t>(f.modifiedNanoseconds),
          static_cast<std::uint64_t>(f.changedSeconds),
          static_cast<std::uint64_t>(f.changedNanoseconds), stamp.tailHash, stamp.records})
        out.word(w);
}

// One statement per field, because the reads must happen in file order. Of a file cut short the
// remaining fields come out as zero, so the caller checks ok() besides comparing the stamp.
IndexStamp readStamp(Reader& in) {
    IndexStamp stamp;
    FileIdentity& f = stamp.memory;
    f.device = in.word();
    f.inode = in.word();
    f.size = in.word();
    f.modifiedSeconds = static_cast<std::int64_t>(in.word());
    f.modifiedNanoseconds = static_cast<std::int64_t>(in.word());
    f.changedSeconds = static_cast<std::int64_t>(in.word());
    f.changedNanoseconds = static_cast<std::int64_t>(in.word());
    stamp.tailHash = in.word();
    stamp.records = in.word();
    return stamp;
}

// The parts of a shard in file order; the same list writes and reads them.
template <typename Shard, typename Part, typename Lists>
void forEachPart(Shard& shard, Part&& part, Lists&& lists) {
    // This order is the file's layout: adding, dropping or moving a part calls for a new kFormat.
    // The grown lists are keyed by id rather than being one flat array, so they go to a callback
    // of their own.
    shard.wordSlots.forEachPart(part);
    part(shard.wordOffsets);
    part(shard.farOffsets);
    part(shard.listHeads);
    part(shard.listRecords);
    lists(shard.grownLists);
    part(shard.longQuestions);
    part(shard.lengthCodes);
    part(shard.marked);
    shard.subjectKeys.forEachPart(part);
}

void writeShard(Writer& out, const ScoreIndex::Shard& shard) {
    forEachPart(
        shard, [&](const auto& v) { out.vector(v); },
        [&](const auto& grown) {
            out.word(grown.size());
            // Each list travels with its id, so the order in which they are visited doesn't matter
            // to the reader.
            for (const auto& [id, records] : grown) {
                out.word(id);
                out.vector(records);
            }
        });
    // One count serves both arrays, which must have an entry for each key; the pairs are written
    // alternately.
    out.word(shard.subjectKeyRecords.size());
    for (std::size_t k = 0; k < shard.subjectKeyRecords.size(); ++k) {
        out.vector(shard.subjectKeyRecords[k]);
        out.vector(shard.subjectKeyBefore[k]);
    }
}

// Expects a fresh shard. True means only that the parts could be read: the hash and the bounds are
// checked afterwards, by finish() and isSound().
bool readShard(Reader& in, ScoreIndex::Shard& shard) {
    forEachPart(
        shard, [&](auto& v) { in.vector(v); },
        [&](auto& grown) {
            const std::uint64_t lists = in.word();
            // The number of lists isn't compared with the file's size; a wrong one ends the loop
            // when the file runs out, since every list takes at least two words.
            for (std::uint64_t k = 0; in.ok() && k < lists; ++k) {
                const auto id = static_cast<std::uint32_t>(in.word());
                in.vector(grown[id]);
            }
        });
    // Not stored in the file but derived from the parts just read.
    shard.listedWords = shard.wordCount();
    const std::uint64_t keys = in.word();
    // Compared with the key table already read before anything is resized, so a wrong count
    // allocates nothing.
    if (!in.ok() || keys != shard.subjectKeys.size())
        return false;
    shard.subjectKeyRecords.resize(keys);
    shard.subjectKeyBefore.resize(keys);
    for (std::size_t k = 0; in.ok() && k < keys; ++k) {
        in.vector(shard.subjectKeyRecords[k]);
        in.vector(shard.subjectKeyBefore[k]);
    }
    return in.ok();
}

template <typename Vector> bool recordsBelow(const Vector& records, std::uint64_t count) {
    for (const auto record : records)
        if (record >= count)
            return false;
    return true;
}

// Whether values kept apart (valueKeptApart) have their keys ascending, each
// once, and below `keys`.
bool keptApartIsSound(const LargeVector<std::uint64_t>& kept, std::uint64_t keys) {
    // The key is the upper 32 bits; the lower 32 aren't looked at. After 0x0000000300000010, with
    // key 3, another key 3 fails, while key 5 passes if `keys` is at least 6.
    for (std::size_t k = 0; k < kept.size(); ++k)
        if ((kept[k] >> 32) >= keys || (k > 0 && (kept[k] >> 32) <= (kept[k - 1] >> 32)))
            return false;
    return true;
}

// Whether a shard read from a file can be used without reading out of bounds.
bool isSound(const ScoreIndex::Shard& shard, std::uint64_t records) {
    if (!shard.wordSlots.isSound(shard.wordCount()) || !shard.subjectKeys.isSound() ||
        !shard.unlistedFirst.empty())
        return false;
    if (!keptApartIsSound(shard.farOffsets, shard.wordCount()) ||
        shard.lengthCodes.size() != records || !keptApartIsSound(shard.longQuestions, records))
        return false;
    // There may be fewer heads than words, but a head without a word is refused.
    if (shard.listHeads.size() > shard.wordCount())
        return false;
    using Shard = ScoreIndex::Shard;
    for (const std::uint32_t head : shard.listHeads) {
        // Without the flag the head is itself a record number, not a position in `listRecords`.
        if ((head & Shard::kHeadIsList) == 0) {
            if (head >= records)
                return false;
            continue;
        }
        if (!Shard::headsAList(head))
            continue;
        // The list's first word says how many records it holds, the second how many it has room
        // for. With 3 and 4, the room for all 4 must lie inside the array, but only the first 3
        // are checked as record numbers. The test that the header fits comes first, as the others
        // read it.
        const std::size_t at = head & ~Shard::kHeadIsList;
        const auto& all = shard.listRecords;
        if (at + Shard::kListHeader > all.size() || all[at] > all[at + 1] ||
            at + Shard::kListHeader + all[at + 1] > all.size() ||
            !recordsBelow(
                std::span<const std::uint32_t>(all).subspan(at + Shard::kListHeader, all[at]),
                records))
            return false;
    }
    for (const auto& [id, list] : shard.grownLists)
        if (id >= shard.wordCount() || !recordsBelow(list, records))
            return false;
    for (const auto& list : shard.subjectKeyRecords)
        if (!recordsBelow(list, records))
            return false;
    // The outer arrays have equal length, as readShard sized both by the same count; here each
    // pair of inner lists is compared.
    for (std::size_t k = 0; k < shard.subjectKeyRecords.size(); ++k)
        if (shard.subjectKeyRecords[k].size() != shard.subjectKeyBefore[k].size())
            return false;
    return recordsBelow(shard.marked, records);
}

// Space open to ordinary users, in bytes. Zero when it can't be determined, which makes
// writeIndexFile decline. Widening before multiplying keeps the product from overflowing where the
// block count is a 32-bit type.
std::uint64_t freeBytesAt(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

} // namespace

// `records` is taken over as given, not counted in the file. The identity is fetched before the
// content, so a file that has shrunk in between gives a short read and no stamp.
std::optional<IndexStamp> stampOf(const fs::path& memory, std::uint64_t records) {
    std::optional<FileIdentity> identity = identityOfFile(memory);
    if (!identity)
        return std::nullopt;
    std::FILE* file = std::fopen(memory.c_str(), "rb");
    if (!file)
        return std::nullopt;
    // Of a file of 100 KiB, reading starts at 36 KiB; one of 64 KiB or less is read whole.
    const std::uint64_t from = identity->size > kTailBytes ? identity->size - kTailBytes : 0;
    std::vector<char> tail(identity->size - from);
    const bool read = std::fseek(file, static_cast<long>(from), SEEK_SET) == 0 &&
                      std::fread(tail.data(), 1, tail.size(), file) == tail.size();
    std::fclose(file);
    if (!read)
        return std::nullopt;
    ContentHash hash;
    hash.add(tail.data(), tail.size());
    return IndexStamp{*identity, hash.value(), records};
}

bool writeIndexFile(const ScoreIndex& index, const IndexStamp& stamp, const fs::path& path,
                    std::uint64_t keepFree) {
    const ScoreIndex::Shard& shard = index.built();
    // The stamp must describe exactly what is in the shard, or a later reader would take the index
    // for one of more or fewer records than it covers.
    if (index.indexedCount() != stamp.records || !shard.pendingRecords.empty())
        return false;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Writer measure(nullptr);
    writeShard(measure, shard);
    // A generous allowance for what the measuring leaves out: magic, format, byte order, nine
    // stamp words and the closing hash come to 104 bytes.
    constexpr std::uint64_t kHeaderBytes = 4096;
    if (freeBytesAt(folder) < measure.written() + kHeaderBytes + keepFree)
        return false;
    // Named as the program's other temporary files, so that one left by a crash
    // is cleared away at the next start.
    static unsigned counter = 0;
    // In the same folder as the target, so that the rename stays within one file system. Process
    // id and counter keep names apart; for `a.idx` it could be `.a.idx.saving-4321-1`.
    const fs::path temporary =
        folder / ("." + path.filename().string() + ".saving-" + std::to_string(::getpid()) + "-" +
                  std::to_string(++counter));
    // The `x` makes opening fail if the name exists already, instead of overwriting that file.
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file)
        return false;
    Writer out(file);
    out.bytes(kMagic, sizeof kMagic);
    out.word(kFormat);
    out.word(kByteOrder);
    writeStamp(out, stamp);
    writeShard(out, shard);
    bool written = out.finish();
    // Closing comes first in the expression so that it happens even after a failed write. It
    // flushes the buffer, so a full disk may show only here.
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    // Until this point a previous index at `path` is untouched; the rename replaces it in one
    // step.
    if (written)
        fs::rename(temporary, path, error);
    if (!written || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

namespace {

// An index file opened for reading, its header read and compared with the
// stamp of the memory file it must have been made from.
class OpenIndexFile {
public:
    // If the file can't be opened, `in_` stays empty and `claims_` false, so rest() may be called
    // only after claims() has returned true.
    OpenIndexFile(const fs::path& path, const IndexStamp& expected) {
        std::error_code error;
        const std::uint64_t size = fs::file_size(path, error);
        if (error || !(file_ = std::fopen(path.c_str(), "rb")))
            return;
        in_.emplace(file_, size);
        char magic[sizeof kMagic] = {};
        in_->bytes(magic, sizeof magic);
        // The order of the tests is the order of the reads. The format is settled before the stamp
        // is read, as the stamp's own layout depends on it, and the last ok() rules out a stamp
        // cut short.
        claims_ = in_->ok() && std::memcmp(magic, kMagic, sizeof kMagic) == 0 &&
                  in_->word() == kFormat && in_->word() == kByteOrder &&
                  readStamp(*in_) == expected && in_->ok();
    }
    ~OpenIndexFile() {
        if (file_)
            std::fclose(file_);
    }
    // The file is closed by the destructor, so a copy would close it a second time.
    OpenIndexFile(const OpenIndexFile&) = delete;
    OpenIndexFile& operator=(const OpenIndexFile&) = delete;

    // Whether it says it was made from that memory file.
    bool claims() const { return claims_; }
    // The rest of it, after the header.
    Reader& rest() { return *in_; }

private:
    std::FILE* file_ = nullptr;
    std::optional<Reader> in_;
    bool claims_ = false;
};

} // namespace

// Reads the header only, so it is cheap, but a true answer doesn't promise that readIndexFile will
// accept the rest.
bool indexFileClaims(const fs::path& path, const IndexStamp& expected) {
    return OpenIndexFile(path, expected).claims();
}

std::optional<ScoreIndex> readIndexFile(const fs::path& path, const IndexStamp& expected,
                                        std::uint64_t generation) {
    OpenIndexFile file(path, expected);
    ScoreIndex::Shard shard;
    // Each step relies on the one before: rest() needs a successful claim, finish() needs the
    // shard read to its end, and isSound() looks at a shard that is completely filled. Record
    // numbers are measured against the stamp's count, which the header has been found to match.
    if (!file.claims() || !readShard(file.rest(), shard) || !file.rest().finish() ||
        !isSound(shard, expected.records))
        return std::nullopt;
    return ScoreIndex::fromBuilt(std::move(shard), generation);
}

} // namespace ilvea
