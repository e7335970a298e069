#pragma once
// The bytes of a record list's lines: one block of memory that grows at its end,
// like a string's, except that it may begin with a large file's content as the
// file's own pages, mapped rather than read, so that loading copies nothing.
// Those pages are then copied into the program's own memory a slice at a time,
// on a thread that runs only while a processor is idle, once asked to or after
// a while: the first work on a large memory, which needs fresh memory of its
// own, goes twice as fast without that copy beside it. Until then a writer who
// changes the file in place changes them too, and one who cuts it short turns
// the cut pages into zeros (see mapped_file_guard.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace ilvea {

class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    // A copy is the program's own from the start.
    TextBuffer(const TextBuffer& other);
    TextBuffer& operator=(const TextBuffer& other);
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;

    // The first `bytes` bytes of the open regular file `fd`, with room for `room`
    // bytes more after them. None when the file cannot be mapped or no longer
    // holds `bytes` bytes.
    static std::optional<TextBuffer> ofFile(int fd, std::size_t bytes, std::size_t room);

    const char* data() const { return region_ ? region_->base : nullptr; }
    char* data() { return region_ ? region_->base : nullptr; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return region_ ? region_->bytes : 0; }
    // Moves the bytes to a new block when there is not room for `bytes` in all.
    void reserve(std::size_t bytes);
    // Grows the block, moving it, when there is no room: then at least doubled.
    void append(std::string_view bytes);

    // Whether some of the bytes are still the file's pages.
    bool holdsFilePages() const;
    // Starts copying the file's pages now rather than after a while.
    void copyFilePagesSoon() const;
    // Holds the copying while a turn reads the lines, which it would slow down,
    // and for a moment after; each hold is released by a call with false.
    void holdCopying(bool hold) const;
    // Waits until every file page is the program's own copy. For tests.
    void waitForOwnCopies();
    // Whether new buffers of a file copy its pages at all; when not, they stay
    // the file's. Returns the setting before. For tests of what another
    // writer's change does meanwhile.
    static bool setCopyingFilePages(bool copying);

private:
    struct Region {
        char* base = nullptr;
        std::size_t bytes = 0; // mapped, a multiple of the page size
        Region() = default;
        Region(const Region&) = delete;
        Region& operator=(const Region&) = delete;
        virtual ~Region();
    };
    struct FileRegion;
    explicit TextBuffer(std::unique_ptr<Region> region, std::size_t size)
        : region_(std::move(region)), size_(size) {}
    static std::unique_ptr<Region> allocate(std::size_t bytes);

    std::unique_ptr<Region> region_;
    std::size_t size_ = 0;
};

} // namespace ilvea
