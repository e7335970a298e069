#pragma once
// An ordered list of text lines with stable indices, held compactly (one byte
// buffer plus offsets) so that memories of millions of lines load and save fast.
// How the lines are read from and written to a file is RecordFile's.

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
// are the file's own, as read (RecordFile::load). That break's length is kept in the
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
          bytesBesideLines_(other.bytesBesideLines_), holdsLineBreaks_(other.holdsLineBreaks_) {}
    RecordList& operator=(const RecordList& other) {
        if (this == &other)
            return *this;
        releaseStorage(false);
        bytes_ = other.bytes_;
        offsets_ = other.offsets_;
        bytesBesideLines_ = other.bytesBesideLines_;
        generation_ = nextGeneration();
        holdsLineBreaks_ = other.holdsLineBreaks_;
        return *this;
    }
    // A moved-from list is left empty, never without its leading offset.
    RecordList(RecordList&& other) noexcept
        : bytes_((other.releaseStorage(false), std::move(other.bytes_))),
          offsets_(std::move(other.offsets_)), bytesBesideLines_(other.bytesBesideLines_),
          generation_(other.generation_), holdsLineBreaks_(other.holdsLineBreaks_) {
        other.leaveEmpty();
    }
    RecordList& operator=(RecordList&& other) noexcept {
        if (this == &other)
            return *this;
        releaseStorage(false);
        other.releaseStorage(false);
        bytes_ = std::move(other.bytes_);
        offsets_ = std::move(other.offsets_);
        bytesBesideLines_ = other.bytesBesideLines_;
        generation_ = other.generation_;
        holdsLineBreaks_ = other.holdsLineBreaks_;
        other.leaveEmpty();
        return *this;
    }

    // Takes `bytes` as the lines' bytes, where `offsets` (see line_offsets, with
    // one offset more than there are lines) finds them; `bytesBesideLines` of
    // them are in no line (line breaks, a byte-order mark).
    static RecordList ofBytes(TextBuffer&& bytes, std::vector<std::uint64_t>&& offsets,
                              std::uint64_t bytesBesideLines);

    std::size_t size() const { return offsets_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::string_view at(std::size_t index) const {
        return line_offsets::lineAt(bytes_.data(), offsets_.data(), index);
    }
    std::string_view operator[](std::size_t index) const { return at(index); }
    // The bytes of all lines together, without anything between them.
    std::uint64_t lineBytes() const { return bytes_.size() - bytesBesideLines_; }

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

    // Whether a line was appended that holds a CR or LF: written and read back, it
    // would come apart into several lines. Lines read from a file never do.
    bool holdsLineBreaks() const { return holdsLineBreaks_; }

    std::vector<std::string> toVector() const;

    // Changes whenever the content is replaced rather than appended to, so that
    // structures built over the list (and the file it was read from) know when
    // to start again.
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
    void leaveEmpty() noexcept {
        offsets_.assign(1, 0);
        bytesBesideLines_ = 0;
        generation_ = nextGeneration();
        holdsLineBreaks_ = false;
    }

    TextBuffer bytes_;
    std::vector<std::uint64_t> offsets_{0};
    // The bytes that are in no line: a byte-order mark and line breaks, when the
    // bytes are a file's own.
    std::uint64_t bytesBesideLines_ = 0;
    std::uint64_t generation_ = nextGeneration();
    bool holdsLineBreaks_ = false;
    // Not content: stays with this object whatever is assigned to it.
    mutable StorageGuard storageGuard_;
};

} // namespace ilvea
