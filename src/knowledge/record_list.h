#pragma once
// An ordered list of text lines with stable indices, held compactly (one byte
// buffer plus offsets) so that memories of millions of lines load and save fast.
// File form: UTF-8; CR LF, LF and lone CR end a line; a final line break adds no
// entry; a UTF-8 byte-order mark is remembered and written back, a UTF-16 one is
// decoded; every entry is written followed by CR LF, or by LF in a file read
// whose every line ended with an LF alone; nothing is trimmed.

#include "knowledge/file_io.h"
#include "knowledge/text_buffer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ilvea {

// Where the lines are in a list's bytes. Offset i is where line i starts: right
// after line i - 1 and the line break that ended it in the file, when the bytes
// are the file's own (TextBuffer::ofFile). That break's length is kept in the
// offset's top bits, so line i - 1 ends that many bytes before offset i.
namespace line_offsets {
inline constexpr unsigned kBreakShift = 62;
inline constexpr std::uint64_t kPlace = (std::uint64_t{1} << kBreakShift) - 1;
inline std::uint64_t tagged(std::uint64_t place, std::uint64_t breakBytes) {
    return place | (breakBytes << kBreakShift);
}
inline std::string_view lineAt(const char* bytes, const std::uint64_t* offsets, std::size_t i) {
    const std::uint64_t start = offsets[i] & kPlace;
    const std::uint64_t next = offsets[i + 1];
    return {bytes + start, (next & kPlace) - (next >> kBreakShift) - start};
}
} // namespace line_offsets

// The lines a list held at one moment, readable on another thread while the list
// goes on growing: appends write only after them. Valid until the list calls its
// storage guard (RecordList::setStorageGuard).
struct RecordSpan {
    const char* bytes = nullptr;
    const std::uint64_t* offsets = nullptr;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    std::string_view at(std::size_t index) const {
        return line_offsets::lineAt(bytes, offsets, index);
    }
    // The bytes the lines take, with any line breaks between them.
    std::uint64_t textBytes() const { return offsets[count] & line_offsets::kPlace; }
};

class RecordList {
public:
    RecordList() = default;
    ~RecordList() { releaseStorage(false); }
    // A copy gets its own generation: its content may grow apart from the original's.
    RecordList(const RecordList& other)
        : bytes_(other.bytes_), offsets_(other.offsets_),
          bytesBesideLines_(other.bytesBesideLines_), byteOrderMark_(other.byteOrderMark_),
          lfBreaks_(other.lfBreaks_), holdsLineBreaks_(other.holdsLineBreaks_),
          loadedRecords_(other.loadedRecords_) {}
    RecordList& operator=(const RecordList& other) {
        if (this == &other)
            return *this;
        releaseStorage(false);
        bytes_ = other.bytes_;
        offsets_ = other.offsets_;
        bytesBesideLines_ = other.bytesBesideLines_;
        byteOrderMark_ = other.byteOrderMark_;
        lfBreaks_ = other.lfBreaks_;
        generation_ = nextGeneration();
        holdsLineBreaks_ = other.holdsLineBreaks_;
        loadedRecords_ = other.loadedRecords_;
        onDisk_ = {};
        return *this;
    }
    // A moved-from list is left empty, never without its leading offset.
    RecordList(RecordList&& other) noexcept
        : bytes_((other.releaseStorage(false), std::move(other.bytes_))),
          offsets_(std::move(other.offsets_)), bytesBesideLines_(other.bytesBesideLines_),
          byteOrderMark_(other.byteOrderMark_), lfBreaks_(other.lfBreaks_),
          generation_(other.generation_), holdsLineBreaks_(other.holdsLineBreaks_),
          loadedRecords_(other.loadedRecords_), onDisk_(std::move(other.onDisk_)) {
        other.offsets_.assign(1, 0);
        other.bytesBesideLines_ = 0;
        other.lfBreaks_ = false;
        other.loadedRecords_ = 0;
        other.generation_ = nextGeneration();
        other.holdsLineBreaks_ = false;
        other.onDisk_.reset();
    }
    RecordList& operator=(RecordList&& other) noexcept {
        if (this == &other)
            return *this;
        releaseStorage(false);
        other.releaseStorage(false);
        bytes_ = std::move(other.bytes_);
        offsets_ = std::move(other.offsets_);
        bytesBesideLines_ = other.bytesBesideLines_;
        byteOrderMark_ = other.byteOrderMark_;
        lfBreaks_ = other.lfBreaks_;
        generation_ = other.generation_;
        holdsLineBreaks_ = other.holdsLineBreaks_;
        loadedRecords_ = other.loadedRecords_;
        onDisk_ = std::move(other.onDisk_);
        other.offsets_.assign(1, 0);
        other.bytesBesideLines_ = 0;
        other.lfBreaks_ = false;
        other.loadedRecords_ = 0;
        other.generation_ = nextGeneration();
        other.holdsLineBreaks_ = false;
        other.onDisk_.reset();
        return *this;
    }

    std::size_t size() const { return offsets_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::string_view at(std::size_t index) const {
        return line_offsets::lineAt(bytes_.data(), offsets_.data(), index);
    }
    std::string_view operator[](std::size_t index) const { return at(index); }

    void append(std::string_view line);
    void clear();
    void reserve(std::size_t lines, std::size_t bytes);
    // Makes room for at least `lines` more lines of `bytes` bytes in all, so that
    // appending them moves nothing already stored.
    void reserveMore(std::size_t lines, std::size_t bytes);

    // The lines held now, for reading on another thread (see RecordSpan).
    RecordSpan span() const { return {bytes_.data(), offsets_.data(), size()}; }
    // Called with whether the content stays (the list only grows) right before
    // anything moves or frees the stored lines: an append that finds no room, a
    // reserve, an assignment, a move, the end of the list. It must return only
    // once nothing reads a span of the list any more. Called once, then dropped.
    // A new guard first calls the one it replaces; a null one drops it uncalled.
    using StorageGuard = std::function<void(bool contentStays)>;
    void setStorageGuard(StorageGuard guard) const {
        if (guard)
            releaseStorage(true);
        storageGuard_ = std::move(guard);
    }

    bool hadByteOrderMark() const { return byteOrderMark_; }
    void setByteOrderMark(bool mark) { byteOrderMark_ = mark; }

    // Replaces the content with the lines of `fileBytes` (file form above).
    void parse(std::string_view fileBytes);
    // The file form of the content.
    std::string serialize() const;

    // Throws FileError naming the path when the file cannot be read.
    void loadFromFile(const std::filesystem::path& path);
    // Files of at least this many bytes are loaded as their own pages rather
    // than read (see TextBuffer); returns the size set before. For tests.
    static std::uint64_t setSmallestMappedFile(std::uint64_t bytes);
    // Whether some lines are still the file's own pages (see TextBuffer).
    bool holdsFilePages() const { return bytes_.holdsFilePages(); }
    // Starts making them the program's own copies (see TextBuffer).
    void copyFilePagesSoon() const { bytes_.copyFilePagesSoon(); }
    // Holds that copying while the lines are read in earnest (see TextBuffer).
    void holdFilePageCopying(bool hold) const { bytes_.holdCopying(hold); }
    // Waits until none are. For tests.
    void waitForOwnCopies() { bytes_.waitForOwnCopies(); }
    // How a save leaves the file.
    enum class Durability {
        Flushed, // on disk when the save returns, with every earlier deferred append
        Deferred // flushed within a few seconds (a learnt line after each turn)
    };
    enum class SaveOutcome {
        Written, // the file holds exactly this list
        Merged   // another writer had changed the file: it holds their lines and
                 // this list's learnt ones, and the list should be read again
    };

    // Writes the file form to `path`. When the file still holds exactly what this
    // list last read from it or wrote to it, and the list has only grown since,
    // only the new lines are appended (nothing at all when there are none): the
    // lines already stored are never rewritten. When someone else changed the file
    // since, their content is kept and this list's learning is added to it: after
    // their lines when they only appended, else every line added since the list
    // was read (see SaveOutcome::Merged). A missing file, or one not in the
    // program's form, is written whole by an atomic replace: a temporary file
    // beside `path`, flushed, then renamed over it. Throws FileError naming the
    // path and leaves the old content intact on failure.
    SaveOutcome saveToFile(const std::filesystem::path& path,
                           Durability durability = Durability::Flushed) const;

    // Whether the file at `path` still holds exactly what this list last read from
    // it or wrote to it, all of its lines, so that reading it again would give
    // back the very same list.
    bool isStoredIn(const std::filesystem::path& path) const;

    std::vector<std::string> toVector() const;

    // Changes whenever the content is replaced rather than appended to, so that
    // structures built over the list know when to start again.
    std::uint64_t generation() const { return generation_; }

private:
    static std::uint64_t nextGeneration();
    void releaseStorage(bool contentStays) const noexcept {
        if (storageGuard_) {
            const StorageGuard guard = std::move(storageGuard_);
            storageGuard_ = nullptr;
            guard(contentStays);
        }
    }
    // What ends each line in the file form.
    std::string_view lineEnd() const { return lfBreaks_ ? std::string_view("\n") : "\r\n"; }
    // The length of serialize() without building it.
    std::uint64_t fileFormSize() const;
    // The file form of the lines from `first` on, without a mark.
    std::string fileFormFrom(std::size_t first) const;
    // Takes the file's own pages as the lines' bytes; false when it cannot.
    // Adds to `crs` the CRs of the file's bytes.
    bool loadMapped(const ReadableFile& file, std::size_t markBytes, bool utf8Mark,
                    std::uint64_t& crs);
    // Whether `fileBytes` begins with the file form of the first `records` lines.
    bool fileBeginsWith(std::string_view fileBytes, std::size_t records) const;
    SaveOutcome mergeWithChangedFile(const std::filesystem::path& path) const;
    void writeWhole(const std::filesystem::path& path) const;

    TextBuffer bytes_;
    std::vector<std::uint64_t> offsets_{0};
    // The bytes that are in no line: a byte-order mark and line breaks, when the
    // bytes are the file's own.
    std::uint64_t bytesBesideLines_ = 0;
    bool byteOrderMark_ = false;
    // Whether the file form ends lines with an LF alone: read from a file that
    // did so throughout (as files written on Linux do), whose lines are then
    // added to in kind rather than the whole file rewritten with CR LF.
    bool lfBreaks_ = false;
    std::uint64_t generation_ = nextGeneration();
    // Whether a line was appended that holds a CR or LF: written and read back, it
    // would come apart into several lines. Lines read from a file never do.
    bool holdsLineBreaks_ = false;
    // How many lines the list had when it was read (from a file or from bytes):
    // the lines after them are what the program learnt.
    mutable std::size_t loadedRecords_ = 0;

    // The file this list was last read from or written to, as of this generation.
    // When `canonical`, its content is exactly the file form of the first
    // `records` lines; otherwise it held the list as read, in another form.
    struct StoredCopy {
        std::filesystem::path path;
        FileIdentity file;
        std::size_t records = 0;
        std::uint64_t generation = 0;
        bool canonical = true;
        // Appended to without a flush to disk yet.
        bool unsynced = false;
    };
    mutable std::optional<StoredCopy> onDisk_;
    // Not content: stays with this object whatever is assigned to it.
    mutable StorageGuard storageGuard_;
};

} // namespace ilvea
