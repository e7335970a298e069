#pragma once
// A record list walked for records asked in ascending order: what the walks test
// a record against.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ilvea::scoring {

// A sorted record list worth `points` to each of its records, walked for records
// asked in ascending order.
struct Cursor {
    std::span<const std::uint32_t> records;
    std::size_t at = 0;
    std::int32_t points = 0;
    // For a common word, a bit per record: testing is then one load.
    const std::vector<std::uint64_t>* bits = nullptr;

    // Whether `record` is in the list; skips ahead by galloping.
    bool holds(std::uint32_t record) {
        if (bits)
            return ((*bits)[record >> 6] >> (record & 63)) & 1;
        const std::span<const std::uint32_t> list = records;
        if (at < list.size() && list[at] < record) {
            std::size_t step = 1;
            while (at + step < list.size() && list[at + step] < record)
                step *= 2;
            const auto first = list.begin() + static_cast<std::ptrdiff_t>(at + step / 2);
            const auto last =
                list.begin() + static_cast<std::ptrdiff_t>(std::min(at + step, list.size()));
            at = static_cast<std::size_t>(std::lower_bound(first, last, record) - list.begin());
        }
        return at < list.size() && list[at] == record;
    }
};

} // namespace ilvea::scoring
