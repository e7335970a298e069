#pragma once
// The system's memory page size, and byte ranges measured in whole pages.

#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include <utility>

namespace ilvea::memory_pages {

inline std::size_t pageBytes() {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// `bytes` rounded up to whole pages.
inline std::size_t roundedUp(std::size_t bytes) {
    const std::size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

// `bytes` rounded down to whole pages.
inline std::size_t roundedDown(std::size_t bytes) {
    return bytes / pageBytes() * pageBytes();
}

// The first and the end address of the whole pages within [data, data + bytes).
inline std::pair<std::uintptr_t, std::uintptr_t> within(const void* data, std::size_t bytes) {
    const std::uintptr_t page = pageBytes();
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    return {(address + page - 1) & ~(page - 1), (address + bytes) & ~(page - 1)};
}

} // namespace ilvea::memory_pages
