#include "knowledge/fresh_memory.h"
#include "knowledge/memory_file_codec.h"
#include "knowledge/record_file.h"
#include "knowledge/two_halves.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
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

// Files this large are read in two halves at once, with room for a long
// session's learning behind them.
std::atomic<std::uint64_t> smallestSplitFile{std::uint64_t{32} << 20};

// A file read as another writer may be changing it: this many reads that saw it
// change, then the last one is kept as a file someone else changed.
constexpr int kReads = 3;

// Adds to `offsets` where each line of bytes[from, end) ends, tagged with the
// length of its line break (see line_offsets); returns those lengths' sum, and
// adds to `crs` the breaks that hold a CR. A last line without a break is a
// line; a final break adds none.
std::uint64_t tagLineEnds(const char* bytes, std::size_t from, std::size_t end,
                          std::vector<std::uint64_t>& offsets, std::uint64_t& crs) {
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

// The lines of one part of a file, read into the text at the bytes' own places,
// a piece at a time; each piece's lines are found while its bytes are fresh in
// the processor's cache. Only whole lines up to the last LF read are tagged, so
// that a CR LF is never cut between two pieces.
class PartReader {
public:
    // `tagFrom`: where the part's first line starts; none for a part that begins
    // within a line, whose first line then starts after the first LF in it.
    PartReader(const ReadableFile& file, char* text, std::optional<std::size_t> tagFrom,
               std::size_t from)
        : file_(file), text_(text), tagged_(tagFrom), lookedFrom_(from) {
        if (tagged_)
            offsets.push_back(*tagged_);
    }

    // Reads [from, end); false when the file ended before `end`.
    bool read(std::size_t from, std::size_t end) {
        for (std::size_t at = from; at < end;) {
            const std::size_t want = std::min(kChunkBytes, end - at);
            const std::size_t got = file_.readAt(text_ + at, want, at);
            at += got;
            tagWholeLines(at);
            if (got < want)
                return false;
        }
        return true;
    }

    // Tags the rest up to `end` (read already), the last line there ended or not.
    void finish(std::size_t end) {
        if (!tagged_) {
            tagged_ = end;
            offsets.push_back(end);
        }
        if (*tagged_ < end)
            breakBytes += tagLineEnds(text_, *tagged_, end, offsets, crs);
        tagged_ = end;
    }

    // Where the part's first line starts, once known (see the constructor).
    std::optional<std::size_t> firstLine() const {
        return offsets.empty() ? std::nullopt : std::optional<std::size_t>(offsets.front());
    }

    std::vector<std::uint64_t> offsets;
    std::uint64_t breakBytes = 0;
    std::uint64_t crs = 0;

private:
    void tagWholeLines(std::size_t readTo) {
        const std::size_t from = tagged_.value_or(lookedFrom_);
        if (readTo <= from)
            return;
        if (!tagged_) {
            const void* lf = std::memchr(text_ + from, '\n', readTo - from);
            lookedFrom_ = readTo;
            if (lf == nullptr)
                return;
            tagged_ = static_cast<std::size_t>(static_cast<const char*>(lf) - text_) + 1;
            offsets.push_back(*tagged_);
        }
        const void* lastLf = ::memrchr(text_ + *tagged_, '\n', readTo - *tagged_);
        if (lastLf == nullptr)
            return;
        const std::size_t end =
            static_cast<std::size_t>(static_cast<const char*>(lastLf) - text_) + 1;
        breakBytes += tagLineEnds(text_, *tagged_, end, offsets, crs);
        tagged_ = end;
    }

    const ReadableFile& file_;
    char* text_;
    std::optional<std::size_t> tagged_;
    std::size_t lookedFrom_ = 0;
};

// One read of a file's bytes, from `markBytes` on, into lines.
struct ReadText {
    RecordList lines;
    std::uint64_t crs = 0;
    // Bytes read, with the mark.
    std::uint64_t total = 0;
    // The file ended before the size it had when opened.
    bool cutShort = false;
};

// A large file in two halves at once, the second read by a second thread; the
// second half's lines start after its first LF, the first half's reader tags
// the bytes up to there once both are read.
ReadText readInTwo(const ReadableFile& file, std::size_t markBytes, TextBuffer&& text) {
    const std::size_t size = file.sizeHint();
    const std::size_t middle = markBytes + (size - markBytes) / 2;
    PartReader first(file, text.data(), markBytes, markBytes);
    PartReader second(file, text.data(), std::nullopt, middle);
    bool read[2] = {false, false};
    inTwoParts(markBytes, middle, size, [&](std::size_t from, std::size_t end, std::size_t half) {
        if (half == 0) {
            first.offsets.reserve(expectedLines(size));
            read[0] = first.read(from, end);
        } else {
            second.offsets.reserve(expectedLines(size) / 2);
            read[1] = second.read(from, end);
        }
    });
    ReadText out;
    if (!read[0] || !read[1]) {
        out.cutShort = true;
        return out;
    }
    second.finish(size);
    first.finish(*second.firstLine());
    first.offsets.insert(first.offsets.end(), second.offsets.begin() + 1, second.offsets.end());
    out.crs = first.crs + second.crs;
    out.total = size;
    text.resize(size);
    out.lines = RecordList::ofBytes(std::move(text), std::move(first.offsets),
                                    markBytes + first.breakBytes + second.breakBytes);
    return out;
}

// A file from start to end on this thread, as far as it went when it was opened:
// a file that keeps growing meanwhile is not followed without end.
ReadText readWhole(const ReadableFile& file, std::size_t markBytes, TextBuffer&& text) {
    const std::size_t size = std::min(file.sizeHint(), text.capacity());
    std::size_t at = 0;
    while (at < size) {
        const std::size_t want = std::min(kChunkBytes, size - at);
        const std::size_t got = file.readAt(text.data() + at, want, at);
        at += got;
        if (got < want)
            break;
    }
    text.resize(at);
    ReadText out;
    const std::size_t from = std::min(markBytes, at);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(expectedLines(at));
    offsets.push_back(from);
    const std::uint64_t breakBytes = tagLineEnds(text.data(), from, at, offsets, out.crs);
    out.total = at;
    out.lines = RecordList::ofBytes(std::move(text), std::move(offsets), from + breakBytes);
    return out;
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
    bytesKept_ = false;
    breakBeforeLearnt_ = false;
    loadedRecords_ = lines.size();
    stored_.reset();
}

RecordList RecordFile::read(const std::filesystem::path& path) {
    RecordList lines;
    RecordFile().load(path, lines);
    return lines;
}

void RecordFile::load(const std::filesystem::path& path, RecordList& lines) {
    // The file's bytes are read into the program's own memory, where no other
    // writer's later change reaches them, and kept as they are, with the line
    // breaks between the lines: one copy of the content, and a single pass over
    // it. The lines are only replaced once the whole file has been read.
    for (int attempt = 1;; ++attempt) {
        ReadableFile file(path);
        const FileIdentity before = file.identity();
        std::string head(memory_file::kMarkSample, '\0');
        head.resize(file.readAt(head.data(), head.size(), 0));
        const memory_file::Mark mark = memory_file::markOf(head);

        ReadText text;
        bool withMark = mark == memory_file::Mark::utf8;
        if (memory_file::isUtf16(mark)) {
            // Rare: decoded whole, into the packed form.
            RecordFile decoded;
            decoded.parse(readFileBytes(path), text.lines);
            withMark = decoded.byteOrderMark_;
            text.crs = 1; // written back with CR LF
        } else {
            const std::size_t size = file.sizeHint();
            const bool large = size >= smallestSplitFile.load(std::memory_order_relaxed);
            TextBuffer bytes;
            // Room for the learning of a long session without moving the lines.
            bytes.reserve(large ? size + size / 8 + (std::size_t{16} << 20) : size + 1);
            const std::size_t markBytes = memory_file::markSize(mark);
            text = large && attempt < kReads ? readInTwo(file, markBytes, std::move(bytes))
                                             : readWhole(file, markBytes, std::move(bytes));
            if (text.cutShort)
                continue;
        }
        const FileIdentity after = file.identity();
        const bool steady =
            after == before && (memory_file::isUtf16(mark) || text.total == after.size);
        if (!steady && attempt < kReads)
            continue;

        lines = std::move(text.lines);
        byteOrderMark_ = withMark;
        loadedRecords_ = lines.size();
        // Every line break a CR LF, or every one an LF (no CR at all), the last
        // line ended, and the mark only before lines: exactly what a save would
        // write, which the lengths then tell (any other break, or a missing one,
        // is shorter). Then a later save need only add the lines learnt since.
        lfBreaks_ = text.crs == 0 && !lines.empty();
        if (lfBreaks_ && text.total != fileFormSize(lines))
            lfBreaks_ = false;
        // Zero bytes in a file read as it is: perhaps UTF-16 after all, so its
        // bytes are never rewritten in a form a UTF-16 reader could not undo.
        bytesKept_ = mark == memory_file::Mark::none && head.find('\0') != std::string::npos;
        breakBeforeLearnt_ = false;
        if (bytesKept_ && after.size > 0) {
            char last = '\n';
            file.readAt(&last, 1, after.size - 1);
            breakBeforeLearnt_ = last != '\n' && last != '\r';
        }
        if (steady)
            stored_ = StoredCopy{path, after, lines.size(), lines.generation(),
                                 !memory_file::isUtf16(mark) && after.size == text.total &&
                                     text.total == fileFormSize(lines)};
        else // changed by another writer while it was read: the next save merges
            stored_ = StoredCopy{path, FileIdentity{}, lines.size(), lines.generation(), false};
        return;
    }
}

std::uint64_t RecordFile::setSmallestSplitFile(std::uint64_t bytes) {
    return smallestSplitFile.exchange(bytes, std::memory_order_relaxed);
}

} // namespace ilvea
