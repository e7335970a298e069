#pragma once
// Work over a large run of records, split in two halves done at once.

#include <cstddef>
#include <thread>

namespace ilvea {

// Below this many records a second thread costs more than it saves.
inline constexpr std::size_t kTwoHalvesFrom = 100000;

// Calls `part(from, to, half)` over [first, end): once over the whole range as
// half 0 when it holds fewer than kTwoHalvesFrom records, else over
// [first, middle) as half 0 on this thread while a second thread does
// [middle, end) as half 1. Returns whether the range was split, so that the
// caller knows whether there is a second half's result to join.
template <typename Part> bool inTwoHalves(std::size_t first, std::size_t end, Part&& part) {
    if (end <= first || end - first < kTwoHalvesFrom) {
        part(first, end, std::size_t{0});
        return false;
    }
    const std::size_t middle = first + (end - first) / 2;
    std::thread helper([&] { part(middle, end, std::size_t{1}); });
    part(first, middle, std::size_t{0});
    helper.join();
    return true;
}

} // namespace ilvea
