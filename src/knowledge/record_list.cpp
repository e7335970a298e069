#include "knowledge/record_list.h"

#include "knowledge/data_files.h"
#include "knowledge/deferred_sync.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"
#include "knowledge/memory_file_codec.h"
#include "knowledge/memory_pages.h"
#include "knowledge/two_halves.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ilvea {

namespace {

using memory_file::kUtf8Mark;
// Large enough for few system calls, small enough to stay in the processor's cache.
constexpr std::size_t kChunkBytes = 256 * 1024;

// Room for the offsets of a text of `bytes` bytes with ordinary line lengths. Only
// reserved: pages that are never written do not use memory.
std::size_t expectedLines(std::size_t bytes) {
    return bytes / 32 + 16;
}

// Allocates a freshly reserved large buffer at once: first touches of millions of
// pages (page faults, and on some virtual machines far costlier exits) are
// otherwise a good part of writing it. Only advice: failure changes nothing.
// (Huge pages are not asked for: where memory is fragmented, the first touch of
// each waits for the kernel to compact memory, and a load took several times
// longer with them.)
void populateLargeBuffer(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kWorthIt = 4 * 1024 * 1024;
    if (bytes < kWorthIt)
        return;
    const auto [begin, end] = memory_pages::within(data, bytes);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Allocates a large fresh buffer on a second thread, slice by slice from its
// start, while this one fills it: the first touches are then shared by two
// processors. Ends, and waits, once the buffer is allocated or at its end.
class PopulatedAside {
public:
    PopulatedAside(char* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
        constexpr std::size_t kWorthIt = 64 * 1024 * 1024;
        if (bytes < kWorthIt)
            return;
        // Not a structured binding: some compilers do not let a lambda capture one.
        const std::pair<std::uintptr_t, std::uintptr_t> pages = memory_pages::within(data, bytes);
        const std::uintptr_t begin = pages.first;
        const std::uintptr_t end = pages.second;
        try {
            thread_ = std::thread([this, begin, end] {
                constexpr std::uintptr_t kSlice = 16 * 1024 * 1024;
                for (std::uintptr_t at = begin; at < end && !stop_.load(std::memory_order_relaxed);
                     at += kSlice)
                    ::madvise(reinterpret_cast<void*>(at), std::min(kSlice, end - at),
                              MADV_POPULATE_WRITE);
            });
        } catch (const std::system_error&) {
            // No second thread: the pages are allocated as they are written.
        }
#else
        (void)data;
        (void)bytes;
#endif
    }
    PopulatedAside(const PopulatedAside&) = delete;
    PopulatedAside& operator=(const PopulatedAside&) = delete;
    ~PopulatedAside() {
        stop_.store(true, std::memory_order_relaxed);
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reserves room for a text of `bytes` bytes and its lines (the offsets only as far
// as they are written, since the line count is a guess). The text's room is
// allocated aside while `aside` lives.
void reserveForText(TextBuffer& text, std::vector<std::uint64_t>& offsets, std::size_t bytes,
                    std::optional<PopulatedAside>& aside) {
    text.reserve(bytes);
    aside.emplace(text.data(), text.capacity());
    offsets.reserve(expectedLines(bytes));
}

// Files this large are loaded as their own pages (see TextBuffer).
std::atomic<std::uint64_t> smallestMappedFile{std::uint64_t{32} << 20};

// Adds to `offsets` where each line of bytes[from, end) ends, tagged with the
// length of its line break (see line_offsets); returns those lengths' sum, and
// adds to `crs` the breaks that hold a CR. A last line without a break is a
// line; a final break adds none.
std::uint64_t tagLineEnds(const char* bytes, std::size_t from, std::size_t end,
                          std::vector<std::uint64_t>& offsets, std::uint64_t& crs) {
#ifdef MADV_POPULATE_READ
    // The file's pages mapped in one call rather than a fault at a time; each
    // half of a large file maps its own. Only advice: failure changes nothing.
    if (const auto [first, last] = memory_pages::within(bytes + from, end - from); first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_READ);
#endif
    std::uint64_t breakBytes = 0;
    const char* const stop = bytes + end;
    const char* lineEnd = bytes + from;
    memory_file::LineSplitter splitter;
    splitter.feed(
        std::string_view(bytes + from, end - from),
        [&lineEnd](std::string_view text) { lineEnd = text.data() + text.size(); },
        [&] {
            crs += *lineEnd == '\r' ? 1 : 0;
            const std::uint64_t length =
                *lineEnd == '\r' && lineEnd + 1 < stop && lineEnd[1] == '\n' ? 2 : 1;
            offsets.push_back(
                line_offsets::tagged(static_cast<std::uint64_t>(lineEnd - bytes) + length, length));
            breakBytes += length;
        });
    if (static_cast<std::uint64_t>(lineEnd - bytes) > (offsets.back() & line_offsets::kPlace))
        offsets.push_back(static_cast<std::uint64_t>(lineEnd - bytes));
    return breakBytes;
}

// tagLineEnds over a large file's bytes in two halves at once (inTwoParts), cut
// after the first LF from the middle on: the second half's offsets go after
// the first half's.
std::uint64_t tagLineEndsInTwo(const char* bytes, std::size_t from, std::size_t end,
                               std::vector<std::uint64_t>& offsets, std::uint64_t& crs) {
    constexpr std::size_t kTwoHalvesFrom = std::size_t{16} << 20;
    if (end - from < kTwoHalvesFrom)
        return tagLineEnds(bytes, from, end, offsets, crs);
    const std::size_t middle = from + (end - from) / 2;
    const void* lf = std::memchr(bytes + middle, '\n', end - middle);
    const std::size_t cut =
        lf == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) + 1;
    // The second half's first line starts at the cut: the first half ends it.
    std::vector<std::uint64_t> second;
    std::array<std::uint64_t, 2> breakBytes{};
    std::array<std::uint64_t, 2> crsOf{};
    inTwoParts(from, cut, end, [&](std::size_t first, std::size_t last, std::size_t half) {
        if (half == 0) {
            breakBytes[0] = tagLineEnds(bytes, first, last, offsets, crsOf[0]);
            return;
        }
        second.reserve(offsets.capacity() / 2);
        second.push_back(first);
        breakBytes[1] = tagLineEnds(bytes, first, last, second, crsOf[1]);
    });
    offsets.insert(offsets.end(), second.begin() + 1, second.end());
    crs += crsOf[0] + crsOf[1];
    return breakBytes[0] + breakBytes[1];
}

// Appends the lines of a text, fed in pieces of any size, packed back to back
// without their line breaks; each finished line adds its end offset.
class LinePacker {
public:
    LinePacker(TextBuffer& bytes, std::vector<std::uint64_t>& offsets)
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
    TextBuffer& bytes_;
    std::vector<std::uint64_t>& offsets_;
    memory_file::LineSplitter splitter_;
};

} // namespace

void RecordList::append(std::string_view line) {
    if (!line.empty() && (std::memchr(line.data(), '\r', line.size()) ||
                          std::memchr(line.data(), '\n', line.size())))
        holdsLineBreaks_ = true;
    if (bytes_.size() + line.size() > bytes_.capacity() || offsets_.size() == offsets_.capacity())
        releaseStorage(true);
    bytes_.append(line);
    offsets_.push_back(bytes_.size());
}

// Replacing the content always goes through assigning a fresh list, so that the
// list counts as new (not as grown) for whatever keeps track of it.
void RecordList::clear() {
    *this = RecordList();
}

void RecordList::reserve(std::size_t lines, std::size_t bytes) {
    if (lines + 1 > offsets_.capacity() || bytes > bytes_.capacity())
        releaseStorage(true);
    offsets_.reserve(lines + 1);
    bytes_.reserve(bytes);
}

void RecordList::reserveMore(std::size_t lines, std::size_t bytes) {
    if (offsets_.capacity() - offsets_.size() < lines || bytes_.capacity() - bytes_.size() < bytes)
        reserve(size() + lines + lines / 2, bytes_.size() + bytes + bytes / 2);
}

void RecordList::parse(std::string_view fileBytes) {
    TextBuffer bytes;
    std::vector<std::uint64_t> offsets{0};
    // A file that came with a mark, whichever, is written back with the UTF-8 one.
    const memory_file::Mark mark = memory_file::markOf(fileBytes);
    std::string decoded;
    fileBytes = memory_file::textOf(fileBytes, mark, decoded);
    std::optional<PopulatedAside> aside;
    reserveForText(bytes, offsets, fileBytes.size(), aside);
    LinePacker packer(bytes, offsets);
    packer.feed(fileBytes);
    packer.finish();
    aside.reset();
    RecordList fresh;
    fresh.bytes_ = std::move(bytes);
    fresh.offsets_ = std::move(offsets);
    fresh.byteOrderMark_ = memory_file::keepsAMark(mark);
    fresh.loadedRecords_ = fresh.size();
    *this = std::move(fresh);
}

std::string RecordList::serialize() const {
    std::string out;
    if (empty())
        return out;
    out.reserve(fileFormSize());
    populateLargeBuffer(out.data(), out.capacity());
    if (byteOrderMark_)
        out.append(kUtf8Mark);
    for (std::size_t i = 0; i < size(); ++i)
        out.append(at(i)).append(lineEnd());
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
        const FileIdentity after = file.identity();
        if (after == before)
            onDisk_ = StoredCopy{path, after, size(), generation_, false};
        return;
    }

    // How many bytes of the file the list now holds, and how many CRs.
    std::uint64_t total = 0;
    std::uint64_t crs = 0;
    const auto countCrs = [&crs](std::string_view piece) {
        crs += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\r'));
    };
    if (file.sizeHint() >= smallestMappedFile.load(std::memory_order_relaxed) &&
        loadMapped(file, memory_file::markSize(mark), mark == memory_file::Mark::utf8, crs)) {
        total = bytes_.size();
    } else {
        TextBuffer bytes;
        std::vector<std::uint64_t> offsets{0};
        std::optional<PopulatedAside> aside;
        reserveForText(bytes, offsets, file.sizeHint(), aside);
        LinePacker packer(bytes, offsets);
        first.remove_prefix(memory_file::markSize(mark));
        packer.feed(first);
        countCrs(first);
        total = got;
        while (got == chunk.size()) {
            got = file.read(chunk.data(), chunk.size());
            total += got;
            packer.feed(std::string_view(chunk.data(), got));
            countCrs(std::string_view(chunk.data(), got));
        }
        packer.finish();
        aside.reset();
        RecordList fresh;
        fresh.bytes_ = std::move(bytes);
        fresh.offsets_ = std::move(offsets);
        fresh.byteOrderMark_ = mark == memory_file::Mark::utf8;
        fresh.loadedRecords_ = fresh.size();
        *this = std::move(fresh);
    }

    // Every line break a CR LF, or every one an LF (no CR at all), the last line
    // ended, and the mark only before lines: exactly what a save would write,
    // which the lengths then tell (any other break, or a missing one, is
    // shorter). Then a later save need only add the lines learnt since.
    lfBreaks_ = crs == 0 && !empty();
    if (lfBreaks_ && total != fileFormSize())
        lfBreaks_ = false;
    const FileIdentity after = file.identity();
    if (after == before)
        onDisk_ = StoredCopy{path, after, size(), generation_,
                             after.size == total && total == fileFormSize()};
}

std::uint64_t RecordList::setSmallestMappedFile(std::uint64_t bytes) {
    return smallestMappedFile.exchange(bytes, std::memory_order_relaxed);
}

bool RecordList::loadMapped(const ReadableFile& file, std::size_t markBytes, bool utf8Mark,
                            std::uint64_t& crs) {
    // Room for the learning of a long session without moving the file's pages.
    const std::size_t bytes = file.sizeHint();
    std::optional<TextBuffer> mapped =
        TextBuffer::ofFile(file.descriptor(), bytes, bytes / 8 + (std::size_t{16} << 20));
    if (!mapped)
        return false;
    std::vector<std::uint64_t> offsets;
    offsets.reserve(expectedLines(bytes));
    offsets.push_back(markBytes);
    const std::uint64_t breakBytes =
        tagLineEndsInTwo(mapped->data(), markBytes, bytes, offsets, crs);
    RecordList fresh;
    fresh.bytes_ = std::move(*mapped);
    fresh.offsets_ = std::move(offsets);
    fresh.bytesBesideLines_ = markBytes + breakBytes;
    fresh.byteOrderMark_ = utf8Mark;
    fresh.loadedRecords_ = fresh.size();
    *this = std::move(fresh);
    return true;
}

std::uint64_t RecordList::fileFormSize() const {
    if (empty())
        return 0;
    return (byteOrderMark_ ? kUtf8Mark.size() : 0) + (bytes_.size() - bytesBesideLines_) +
           size() * lineEnd().size();
}

std::string RecordList::fileFormFrom(std::size_t first) const {
    std::string out;
    for (std::size_t i = first; i < size(); ++i)
        out.append(at(i)).append(lineEnd());
    return out;
}

bool RecordList::fileBeginsWith(std::string_view fileBytes, std::size_t records) const {
    if (byteOrderMark_ && records > 0) {
        if (fileBytes.substr(0, kUtf8Mark.size()) != kUtf8Mark)
            return false;
        fileBytes.remove_prefix(kUtf8Mark.size());
    }
    for (std::size_t i = 0; i < records; ++i) {
        const std::string_view line = at(i);
        if (fileBytes.size() < line.size() + lineEnd().size() ||
            fileBytes.substr(0, line.size()) != line ||
            fileBytes.substr(line.size(), lineEnd().size()) != lineEnd())
            return false;
        fileBytes.remove_prefix(line.size() + lineEnd().size());
    }
    return true;
}

RecordList::SaveOutcome RecordList::mergeWithChangedFile(const std::filesystem::path& path) const {
    const std::string current = readFileBytes(path);
    // Another writer who only appended left what this list last wrote or read in
    // front: only the lines learnt since then are missing. Otherwise the file was
    // replaced (a backup, an editor): it lacks everything learnt since the list was read.
    const bool appendedTo = onDisk_->canonical && current.size() >= onDisk_->file.size &&
                            fileBeginsWith(current, onDisk_->records);
    const std::size_t first = appendedTo ? onDisk_->records : std::min(loadedRecords_, size());
    const memory_file::Mark mark = memory_file::markOf(current);
    if (memory_file::isUtf16(mark)) {
        // Their text cannot take UTF-8 lines at its end: written whole, as UTF-8.
        RecordList merged;
        merged.parse(current);
        for (std::size_t i = first; i < size(); ++i)
            merged.append(at(i));
        merged.writeWhole(path);
    } else {
        std::string added;
        // A last line without its line break must not be glued to the first learnt one.
        if (!current.empty() && current.back() != '\n' && current.back() != '\r' &&
            current.size() > memory_file::markSize(mark))
            added.append(lineEnd());
        added.append(fileFormFrom(first));
        const std::optional<FileIdentity> now = identityOfFile(path);
        if (!now || now->size != current.size() || !appendToUnchangedFile(path, *now, added, true))
            throw FileError(path, "Cannot write file (it kept changing while it was saved)");
    }
    // The list no longer describes the file and should be read again. Until it is,
    // a later save adds only what is learnt from now on, to whatever the file holds.
    onDisk_ = StoredCopy{path, FileIdentity{}, size(), generation_, false};
    loadedRecords_ = size();
    return SaveOutcome::Merged;
}

void RecordList::writeWhole(const std::filesystem::path& path) const {
    // The file form goes out in chunks, so a large memory is never held twice.
    AtomicFileWriter file(path);
    std::string chunk;
    chunk.reserve(kChunkBytes + 4096);
    if (byteOrderMark_ && !empty())
        chunk.append(kUtf8Mark);
    for (std::size_t i = 0; i < size(); ++i) {
        chunk.append(at(i)).append(lineEnd());
        if (chunk.size() >= kChunkBytes) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    const FileIdentity written = file.commit();
    onDisk_ = StoredCopy{path, written, size(), generation_, true};
}

RecordList::SaveOutcome RecordList::saveToFile(const std::filesystem::path& path,
                                               Durability durability) const {
    const bool durable = durability == Durability::Flushed;
    if (onDisk_ && onDisk_->generation == generation_ && onDisk_->path == path &&
        onDisk_->records <= size()) {
        // A memory mostly grows by learnt lines: appending those is far cheaper than
        // rewriting (and flushing to disk) millions of lines that are already there.
        // The append itself checks that the file is unchanged, so a turn's save costs
        // no extra look at the file. With no lines stored yet, the mark may still
        // have to come first.
        if (onDisk_->canonical && onDisk_->records > 0) {
            const std::string added = fileFormFrom(onDisk_->records);
            if (const std::optional<FileIdentity> after =
                    appendToUnchangedFile(path, onDisk_->file, added, durable)) {
                onDisk_->file = *after;
                onDisk_->records = size();
                if (durable && onDisk_->unsynced)
                    syncFile(path);
                onDisk_->unsynced = !durable && (onDisk_->unsynced || !added.empty());
                if (onDisk_->unsynced)
                    syncSoon(path);
                return SaveOutcome::Written;
            }
        }
        // Not appended: changed by someone else (their content is kept), or gone.
        const std::optional<FileIdentity> now = identityOfFile(path);
        if (now && *now != onDisk_->file)
            return mergeWithChangedFile(path);
    }
    writeWhole(path);
    return SaveOutcome::Written;
}

bool RecordList::isStoredIn(const std::filesystem::path& path) const {
    if (!onDisk_ || onDisk_->generation != generation_ || onDisk_->path != path ||
        onDisk_->records != size() || !onDisk_->canonical || holdsLineBreaks_)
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
