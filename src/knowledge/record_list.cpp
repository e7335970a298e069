#include "knowledge/record_list.h"

#include "knowledge/file_io.h"
#include "knowledge/memory_file_codec.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace ilvea {

namespace {

using memory_file::kLineEnd;
using memory_file::kUtf8Mark;
// Large enough for few system calls, small enough to stay in the processor's cache.
constexpr std::size_t kChunkBytes = 256 * 1024;

// Room for the offsets of a text of `bytes` bytes with ordinary line lengths. Only
// reserved: pages that are never written do not use memory.
std::size_t expectedLines(std::size_t bytes) {
    return bytes / 32 + 16;
}

// Advice for a freshly reserved large buffer: back it with huge pages, and with
// `populate` allocate them at once. First touches of millions of small pages
// (page faults, and on some virtual machines far costlier exits) are otherwise
// most of the cost of loading a large memory. Only advice: failure changes nothing.
void adviseLargeBuffer(void* data, std::size_t bytes, bool populate) {
    constexpr std::size_t kWorthIt = 4 * 1024 * 1024;
    if (bytes < kWorthIt)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    void* const start = reinterpret_cast<void*>(begin);
#ifdef MADV_HUGEPAGE
    ::madvise(start, end - begin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (populate)
        ::madvise(start, end - begin, MADV_POPULATE_WRITE);
#else
    (void)populate;
#endif
}

// Reserves room for a text of `bytes` bytes and its lines (the offsets only as far
// as they are written, since the line count is a guess).
void reserveForText(std::string& text, std::vector<std::uint64_t>& offsets, std::size_t bytes) {
    text.reserve(bytes);
    adviseLargeBuffer(text.data(), text.capacity(), true);
    offsets.reserve(expectedLines(bytes));
    adviseLargeBuffer(offsets.data(), offsets.capacity() * sizeof(std::uint64_t), false);
}

// Appends the lines of a text, fed in pieces of any size, packed back to back
// without their line breaks; each finished line adds its end offset.
class LinePacker {
public:
    LinePacker(std::string& bytes, std::vector<std::uint64_t>& offsets)
        : bytes_(bytes), offsets_(offsets) {}

    void feed(std::string_view piece) {
        splitter_.feed(
            piece, [this](std::string_view text) { bytes_.append(text); },
            [this] { offsets_.push_back(bytes_.size()); });
    }

    // A last line without a line break is a line; a final line break adds none.
    void finish() {
        if (bytes_.size() > offsets_.back())
            offsets_.push_back(bytes_.size());
    }

private:
    std::string& bytes_;
    std::vector<std::uint64_t>& offsets_;
    memory_file::LineSplitter splitter_;
};

} // namespace

void RecordList::append(std::string_view line) {
    if (!line.empty() && (std::memchr(line.data(), '\r', line.size()) ||
                          std::memchr(line.data(), '\n', line.size())))
        holdsLineBreaks_ = true;
    bytes_.append(line);
    offsets_.push_back(bytes_.size());
}

// Replacing the content always goes through assigning a fresh list, so that the
// list counts as new (not as grown) for whatever keeps track of it.
void RecordList::clear() {
    *this = RecordList();
}

void RecordList::reserve(std::size_t lines, std::size_t bytes) {
    offsets_.reserve(lines + 1);
    bytes_.reserve(bytes);
}

void RecordList::parse(std::string_view fileBytes) {
    std::string bytes;
    std::vector<std::uint64_t> offsets{0};
    // Whatever the mark, it is written back as the UTF-8 one.
    const memory_file::Mark mark = memory_file::markOf(fileBytes);
    std::string decoded;
    fileBytes = memory_file::textOf(fileBytes, mark, decoded);
    reserveForText(bytes, offsets, fileBytes.size());
    LinePacker packer(bytes, offsets);
    packer.feed(fileBytes);
    packer.finish();
    RecordList fresh;
    fresh.bytes_ = std::move(bytes);
    fresh.offsets_ = std::move(offsets);
    fresh.byteOrderMark_ = mark != memory_file::Mark::none;
    *this = std::move(fresh);
}

std::string RecordList::serialize() const {
    std::string out;
    if (empty())
        return out;
    out.reserve(fileFormSize());
    adviseLargeBuffer(out.data(), out.capacity(), true);
    if (byteOrderMark_)
        out.append(kUtf8Mark);
    for (std::size_t i = 0; i < size(); ++i)
        out.append(at(i)).append(kLineEnd);
    return out;
}

void RecordList::loadFromFile(const std::filesystem::path& path) {
    // Streamed through a small buffer straight into the packed form: one copy of
    // the content in memory and a single pass over it. The list is only replaced
    // once the whole file has been read.
    ReadableFile file(path);
    const FileIdentity before = file.identity();
    std::string chunk(kChunkBytes, '\0');
    std::size_t got = file.read(chunk.data(), chunk.size());
    std::string_view first(chunk.data(), got);

    const memory_file::Mark mark = memory_file::markOf(first);
    if (memory_file::isUtf16(mark)) {
        // Rare: decode the whole file at once.
        std::string whole(first);
        while (got == chunk.size()) {
            got = file.read(chunk.data(), chunk.size());
            whole.append(chunk.data(), got);
        }
        parse(whole);
        return;
    }

    std::string bytes;
    std::vector<std::uint64_t> offsets{0};
    reserveForText(bytes, offsets, file.sizeHint());
    LinePacker packer(bytes, offsets);
    first.remove_prefix(memory_file::markSize(mark));
    packer.feed(first);
    std::uint64_t total = got;
    while (got == chunk.size()) {
        got = file.read(chunk.data(), chunk.size());
        total += got;
        packer.feed(std::string_view(chunk.data(), got));
    }
    packer.finish();
    RecordList fresh;
    fresh.bytes_ = std::move(bytes);
    fresh.offsets_ = std::move(offsets);
    fresh.byteOrderMark_ = mark == memory_file::Mark::utf8;
    *this = std::move(fresh);

    // Every line break a CR LF, the last line ended, and the mark only before
    // lines: exactly what a save would write, which the lengths alone tell
    // (any other break, or a missing one, is shorter). Then a later save need
    // only add the lines learnt since.
    const FileIdentity after = file.identity();
    if (after == before && after.size == total && total == fileFormSize())
        onDisk_ = StoredCopy{path, after, size(), generation_};
}

std::uint64_t RecordList::fileFormSize() const {
    if (empty())
        return 0;
    return (byteOrderMark_ ? kUtf8Mark.size() : 0) + bytes_.size() + size() * kLineEnd.size();
}

void RecordList::saveToFile(const std::filesystem::path& path) const {
    // A memory mostly grows by learnt lines: appending those is far cheaper than
    // rewriting (and flushing to disk) millions of lines that are already there.
    // With no lines stored yet, the mark may still have to come first.
    if (onDisk_ && onDisk_->generation == generation_ && onDisk_->path == path &&
        onDisk_->records > 0 && onDisk_->records <= size()) {
        std::string added;
        for (std::size_t i = onDisk_->records; i < size(); ++i)
            added.append(at(i)).append(kLineEnd);
        if (const std::optional<FileIdentity> now =
                appendToUnchangedFile(path, onDisk_->file, added)) {
            onDisk_->file = *now;
            onDisk_->records = size();
            return;
        }
    }

    // The file form goes out in chunks, so a large memory is never held twice.
    AtomicFileWriter file(path);
    std::string chunk;
    chunk.reserve(kChunkBytes + 4096);
    if (byteOrderMark_ && !empty())
        chunk.append(kUtf8Mark);
    for (std::size_t i = 0; i < size(); ++i) {
        chunk.append(at(i)).append(kLineEnd);
        if (chunk.size() >= kChunkBytes) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    const FileIdentity written = file.commit();
    onDisk_ = StoredCopy{path, written, size(), generation_};
}

bool RecordList::isStoredIn(const std::filesystem::path& path) const {
    if (!onDisk_ || onDisk_->generation != generation_ || onDisk_->path != path ||
        onDisk_->records != size() || holdsLineBreaks_)
        return false;
    const std::optional<FileIdentity> now = identityOfFile(path);
    return now && *now == onDisk_->file;
}

std::vector<std::string> RecordList::toVector() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        lines.emplace_back(at(i));
    return lines;
}

} // namespace ilvea
