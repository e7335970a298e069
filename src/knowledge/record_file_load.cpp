#include "knowledge/fresh_memory.h"
#include "knowledge/memory_file_codec.h"
#include "knowledge/memory_pages.h"
#include "knowledge/record_file.h"
#include "knowledge/two_halves.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace ilvea {

namespace {

// Large enough for few system calls, small enough to stay in the processor's cache.
constexpr std::size_t kChunkBytes = 256 * 1024;

// Room for the offsets of a text of `bytes` bytes with ordinary line lengths. Only
// reserved: pages that are never written do not use memory.
std::size_t expectedLines(std::size_t bytes) {
    return bytes / 32 + 16;
}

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

void RecordFile::parse(std::string_view fileBytes, RecordList& lines) {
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
    lines = RecordList::ofBytes(std::move(bytes), std::move(offsets), 0);
    byteOrderMark_ = memory_file::keepsAMark(mark);
    lfBreaks_ = false;
    loadedRecords_ = lines.size();
    stored_.reset();
}

RecordList RecordFile::read(const std::filesystem::path& path) {
    RecordList lines;
    RecordFile().load(path, lines);
    return lines;
}

void RecordFile::load(const std::filesystem::path& path, RecordList& lines) {
    // Streamed through a small buffer straight into the packed form: one copy of
    // the content in memory and a single pass over it. The lines are only replaced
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
        parse(whole, lines);
        const FileIdentity after = file.identity();
        if (after == before)
            stored_ = StoredCopy{path, after, lines.size(), lines.generation(), false};
        return;
    }

    // How many bytes of the file the lines now hold, and how many CRs.
    std::uint64_t total = 0;
    std::uint64_t crs = 0;
    const auto countCrs = [&crs](std::string_view piece) {
        crs += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\r'));
    };
    if (file.sizeHint() >= smallestMappedFile.load(std::memory_order_relaxed) &&
        loadMapped(file, memory_file::markSize(mark), lines, crs)) {
        total = file.sizeHint();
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
        lines = RecordList::ofBytes(std::move(bytes), std::move(offsets), 0);
    }
    byteOrderMark_ = mark == memory_file::Mark::utf8;
    loadedRecords_ = lines.size();
    stored_.reset();

    // Every line break a CR LF, or every one an LF (no CR at all), the last line
    // ended, and the mark only before lines: exactly what a save would write,
    // which the lengths then tell (any other break, or a missing one, is
    // shorter). Then a later save need only add the lines learnt since.
    lfBreaks_ = crs == 0 && !lines.empty();
    if (lfBreaks_ && total != fileFormSize(lines))
        lfBreaks_ = false;
    const FileIdentity after = file.identity();
    if (after == before)
        stored_ = StoredCopy{path, after, lines.size(), lines.generation(),
                             after.size == total && total == fileFormSize(lines)};
}

std::uint64_t RecordFile::setSmallestMappedFile(std::uint64_t bytes) {
    return smallestMappedFile.exchange(bytes, std::memory_order_relaxed);
}

bool RecordFile::loadMapped(const ReadableFile& file, std::size_t markBytes, RecordList& lines,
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
    lines = RecordList::ofBytes(std::move(*mapped), std::move(offsets), markBytes + breakBytes);
    return true;
}

} // namespace ilvea
