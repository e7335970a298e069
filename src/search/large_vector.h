#pragma once
// Vectors that grow to many megabytes while an index of millions of records is
// built. Those of a few megabytes or more are backed by large memory pages:
// first touches of small pages are otherwise a good part of the build's time.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ilvea {

template <typename T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        void* memory = nullptr;
        if (bytes >= kLargeFrom) {
            if (::posix_memalign(&memory, kLargePage, bytes) != 0)
                memory = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
            else
                ::madvise(memory, bytes, MADV_HUGEPAGE); // only advice
#endif
        } else {
            memory = std::malloc(bytes == 0 ? 1 : bytes);
        }
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept {
        std::free(memory);
    }

    friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) {
        return true;
    }

private:
    static constexpr std::size_t kLargePage = 2u << 20;
    static constexpr std::size_t kLargeFrom = 4u << 20;
};

template <typename T> using LargeVector = std::vector<T, LargePageAllocator<T>>;

// Empties a vector and gives its memory back (`v = {}` would keep it).
template <typename Vector> void releaseMemory(Vector& v) {
    Vector().swap(v);
}

} // namespace ilvea
