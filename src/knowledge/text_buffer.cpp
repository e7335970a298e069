#include "knowledge/text_buffer.h"

#include "knowledge/memory_pages.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace ilvea {

TextBuffer::Region::~Region() {
    if (base == nullptr)
        return;
    // An unmap holds the process's map lock while it frees every page, so a
    // large one stalls each other thread's page fault and map change for a
    // tenth of a second. Given back a piece at a time first, the pages go
    // under the shared lock, and the unmap finds almost nothing left.
    constexpr std::size_t kPiece = std::size_t{32} << 20;
    if (bytes > 2 * kPiece)
        for (std::size_t at = 0; at < bytes; at += kPiece)
            ::madvise(base + at, std::min(kPiece, bytes - at), MADV_DONTNEED);
    ::munmap(base, bytes);
}

std::unique_ptr<TextBuffer::Region> TextBuffer::allocate(std::size_t bytes) {
    auto region = std::make_unique<Region>();
    if (bytes == 0)
        return region;
    const std::size_t mapped = memory_pages::roundedUp(bytes);
    void* base =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    region->base = static_cast<char*>(base);
    region->bytes = mapped;
    return region;
}

TextBuffer::~TextBuffer() = default;

TextBuffer::TextBuffer(const TextBuffer& other) : size_(other.size_) {
    if (size_ == 0)
        return;
    region_ = allocate(size_);
    std::memcpy(region_->base, other.data(), size_);
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
    if (this != &other)
        *this = TextBuffer(other);
    return *this;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : region_(std::move(other.region_)), size_(other.size_) {
    other.size_ = 0;
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        region_ = std::move(other.region_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

void TextBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity())
        return;
    std::unique_ptr<Region> grown = allocate(bytes);
    if (size_ > 0)
        std::memcpy(grown->base, data(), size_);
    region_ = std::move(grown);
}

void TextBuffer::append(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (size_ + bytes.size() > capacity())
        reserve(std::max(size_ + bytes.size(), 2 * capacity()));
    std::memcpy(region_->base + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void TextBuffer::resize(std::size_t bytes) {
    assert(bytes <= capacity());
    size_ = std::min(bytes, capacity());
}

} // namespace ilvea
