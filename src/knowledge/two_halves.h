#pragma once
// Work over a large run of records, split in two halves done at once.

#include "knowledge/background_thread.h"
#include "knowledge/tuning.h"

#include <cstddef>
#include <exception>

namespace ilvea {

// Calls `part(first, cut, 0)` on this thread while a second thread does
// `part(cut, end, 1)`: `kept` when given, else a new one. Without a second
// thread to be had, both halves are done on this one, the first first. What
// either half throws (memory running out, say) reaches the caller once both
// are done; the first half's, when both throw.
template <typename Part>
void inTwoParts(std::size_t first, std::size_t cut, std::size_t end, Part&& part,
                KeptThread* kept = nullptr) {
    std::exception_ptr secondFailed;
    const auto second = [&] {
        try {
            part(cut, end, std::size_t{1});
        } catch (...) {
            secondFailed = std::current_exception();
        }
    };
    BackgroundThread helper;
    if (kept ? !kept->handOver(second) : !helper.start(second)) {
        part(first, cut, std::size_t{0});
        part(cut, end, std::size_t{1});
        return;
    }
    const auto joined = [&] {
        if (kept)
            kept->wait();
        else
            helper.join();
    };
    try {
        part(first, cut, std::size_t{0});
    } catch (...) {
        joined();
        throw;
    }
    joined();
    if (secondFailed)
        std::rethrow_exception(secondFailed);
}

// Calls `part(from, to, half)` over [first, end): once over the whole range as
// half 0 when it holds fewer than tuning::kTwoHalvesFrom records, else in two
// halves at once as inTwoParts does (on `kept` when given), cut in the middle.
// Returns whether the range was split, so that the caller knows whether there
// is a second half's result to join.
template <typename Part>
bool inTwoHalves(std::size_t first, std::size_t end, Part&& part, KeptThread* kept = nullptr) {
    if (end <= first || end - first < tuning::kTwoHalvesFrom) {
        part(first, end, std::size_t{0});
        return false;
    }
    inTwoParts(first, first + (end - first) / 2, end, part, kept);
    return true;
}

} // namespace ilvea
