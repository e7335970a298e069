#include "knowledge/two_halves.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace ilvea {
namespace {

struct Call {
    std::size_t from, to, half;
    std::thread::id thread;
};

std::vector<Call> callsOver(std::size_t first, std::size_t end, bool& split) {
    std::mutex mutex;
    std::vector<Call> calls;
    split = inTwoHalves(first, end, [&](std::size_t from, std::size_t to, std::size_t half) {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({from, to, half, std::this_thread::get_id()});
    });
    return calls;
}

TEST(TwoHalves, ASmallRangeIsOneCallOnThisThread) {
    bool split = true;
    const std::vector<Call> calls = callsOver(5, 5 + tuning::kTwoHalvesFrom - 1, split);
    EXPECT_FALSE(split);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].from, 5u);
    EXPECT_EQ(calls[0].to, 5 + tuning::kTwoHalvesFrom - 1);
    EXPECT_EQ(calls[0].half, 0u);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
}

TEST(TwoHalves, AnEmptyRangeIsOneEmptyCall) {
    bool split = true;
    const std::vector<Call> calls = callsOver(7, 7, split);
    EXPECT_FALSE(split);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].from, 7u);
    EXPECT_EQ(calls[0].to, 7u);
}

TEST(TwoHalves, ALargeRangeIsSplitInTheMiddleOverTwoThreads) {
    bool split = false;
    const std::size_t first = 5;
    const std::size_t end = first + tuning::kTwoHalvesFrom + 1;
    std::vector<Call> calls = callsOver(first, end, split);
    EXPECT_TRUE(split);
    ASSERT_EQ(calls.size(), 2u);
    if (calls[0].half != 0)
        std::swap(calls[0], calls[1]);
    const std::size_t middle = first + (end - first) / 2;
    EXPECT_EQ(std::tie(calls[0].from, calls[0].to, calls[0].half),
              std::make_tuple(first, middle, std::size_t{0}));
    EXPECT_EQ(std::tie(calls[1].from, calls[1].to, calls[1].half),
              std::make_tuple(middle, end, std::size_t{1}));
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
    EXPECT_NE(calls[1].thread, std::this_thread::get_id());
}

// Memory running out on the second thread must not end the program: it reaches
// the caller, as it would on one thread, after both halves are done.
TEST(TwoHalves, WhatAHalfThrowsReachesTheCallerOnceBothAreDone) {
    for (const std::size_t failing : {std::size_t{0}, std::size_t{1}}) {
        std::atomic<int> finished{0};
        EXPECT_THROW(inTwoHalves(0, tuning::kTwoHalvesFrom,
                                 [&](std::size_t, std::size_t, std::size_t half) {
                                     if (half == failing)
                                         throw std::bad_alloc();
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     ++finished;
                                 }),
                     std::bad_alloc)
            << "half " << failing;
        EXPECT_EQ(finished.load(), 1) << "half " << failing;
    }
}

// A kept thread serves the second half turn after turn, the same thread each
// time, and what that half throws still reaches the caller.
TEST(TwoHalves, AKeptThreadServesTheSecondHalfAgainAndAgain) {
    KeptThread kept;
    std::set<std::thread::id> seconds;
    for (int turn = 0; turn < 50; ++turn) {
        std::mutex mutex;
        std::vector<Call> calls;
        ASSERT_TRUE(inTwoHalves(
            0, tuning::kTwoHalvesFrom,
            [&](std::size_t from, std::size_t to, std::size_t half) {
                const std::lock_guard<std::mutex> lock(mutex);
                calls.push_back({from, to, half, std::this_thread::get_id()});
            },
            &kept));
        ASSERT_EQ(calls.size(), 2u) << "turn " << turn;
        for (const Call& call : calls)
            if (call.half == 1)
                seconds.insert(call.thread);
    }
    EXPECT_EQ(seconds.size(), 1u);
    EXPECT_EQ(seconds.count(std::this_thread::get_id()), 0u);
    EXPECT_THROW(inTwoHalves(
                     0, tuning::kTwoHalvesFrom,
                     [&](std::size_t, std::size_t, std::size_t half) {
                         if (half == 1)
                             throw std::bad_alloc();
                     },
                     &kept),
                 std::bad_alloc);
}

} // namespace
} // namespace ilvea
