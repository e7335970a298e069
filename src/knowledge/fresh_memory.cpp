#include "knowledge/fresh_memory.h"

#include "knowledge/memory_pages.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <utility>

namespace ilvea {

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

PopulatedAside::PopulatedAside(char* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kWorthIt = 64 * 1024 * 1024;
    if (bytes < kWorthIt)
        return;
    // Not a structured binding: some compilers do not let a lambda capture one.
    const std::pair<std::uintptr_t, std::uintptr_t> pages = memory_pages::within(data, bytes);
    const std::uintptr_t begin = pages.first;
    const std::uintptr_t end = pages.second;
    // Without a second thread the pages are allocated as they are written.
    thread_.start([this, begin, end] {
        constexpr std::uintptr_t kSlice = 16 * 1024 * 1024;
        for (std::uintptr_t at = begin; at < end && !stop_.load(std::memory_order_relaxed);
             at += kSlice)
            ::madvise(reinterpret_cast<void*>(at), std::min(kSlice, end - at), MADV_POPULATE_WRITE);
    });
#else
    (void)data;
    (void)bytes;
#endif
}

PopulatedAside::~PopulatedAside() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
}

} // namespace ilvea
