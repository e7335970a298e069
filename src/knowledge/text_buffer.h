#pragma once
// The bytes of a record list's lines: one block of memory that grows at its end,
// like a string's, but whose room is only reserved address space until it is
// written, so that a large memory can be given room for a long session's
// learning without moving it, and without the room taking memory.

#include <cstddef>
#include <memory>
#include <string_view>

namespace ilvea {

class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer& other);
    TextBuffer& operator=(const TextBuffer& other);
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;

    const char* data() const { return region_ ? region_->base : nullptr; }
    char* data() { return region_ ? region_->base : nullptr; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return region_ ? region_->bytes : 0; }
    // Moves the bytes to a new block when there is not room for `bytes` in all.
    void reserve(std::size_t bytes);
    // Grows the block, moving it, when there is no room: then at least doubled.
    void append(std::string_view bytes);
    // Makes the first `bytes` bytes of the block the content, as something else
    // wrote them there (a read of a file); at most the capacity.
    void resize(std::size_t bytes);

private:
    struct Region {
        char* base = nullptr;
        std::size_t bytes = 0; // mapped, a multiple of the page size
        Region() = default;
        Region(const Region&) = delete;
        Region& operator=(const Region&) = delete;
        ~Region();
    };
    static std::unique_ptr<Region> allocate(std::size_t bytes);

    std::unique_ptr<Region> region_;
    std::size_t size_ = 0;
};

} // namespace ilvea
