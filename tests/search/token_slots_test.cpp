// The slots from a token's hash to its id: tokens whose hashes share all the bits
// a slot keeps are still told apart, at the table's end as anywhere, through
// growing and fitting; and slots read from a file are checked before use.

#include "search/token_slots.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// Tokens stand for themselves here: token k is the number k, and `hashes[k]` is
// whatever hash a case gives it.
struct Table {
    TokenSlots slots;
    std::vector<std::uint64_t> hashes;

    std::uint32_t intern(std::uint32_t token) {
        const auto count = static_cast<std::uint32_t>(hashes.size());
        const std::uint32_t id =
            slots.intern(hash(token), count, [&](std::uint32_t id) { return tokens[id] == token; });
        if (id == count) {
            hashes.push_back(hash(token));
            tokens.push_back(token);
        }
        return id;
    }
    std::uint32_t find(std::uint32_t token) const {
        return slots.find(hash(token), [&](std::uint32_t id) { return tokens[id] == token; });
    }

    std::uint64_t (*hashOf)(std::uint32_t) = nullptr;
    std::uint64_t hash(std::uint32_t token) const { return hashOf(token); }
    std::vector<std::uint32_t> tokens;
};

struct Case {
    const char* name;
    std::uint64_t (*hashOf)(std::uint32_t);
};

const Case kCases[] = {
    // Every token on one slot's place, with the same kept bits: only the
    // caller's check tells them apart.
    {"all alike", [](std::uint32_t) -> std::uint64_t { return std::uint64_t{0x1234567800000000}; }},
    // The highest places: runs go past the last slot and on from the first.
    {"at the end",
     [](std::uint32_t k) -> std::uint64_t { return (0xFFFFFFF0ull - (k % 7)) << 32 | k; }},
    // Two tokens to each hash, spread out.
    {"pairs",
     [](std::uint32_t k) -> std::uint64_t {
         return (std::uint64_t{k / 2} * 0x9E3779B97F4A7C15ull) | 1;
     }},
};

TEST(TokenSlots, TellTokensApartThroughGrowingAndFitting) {
    for (const Case& c : kCases) {
        Table table;
        table.hashOf = c.hashOf;
        constexpr std::uint32_t kTokens = 3500;
        for (std::uint32_t k = 0; k < kTokens; ++k)
            ASSERT_EQ(table.intern(k), k) << c.name << " " << k;
        const auto expectAll = [&](const char* when) {
            for (std::uint32_t k = 0; k < kTokens; ++k) {
                ASSERT_EQ(table.find(k), k) << c.name << " " << when << " " << k;
                ASSERT_EQ(table.intern(k), k) << c.name << " " << when << " " << k;
            }
            EXPECT_EQ(table.find(kTokens + 5), TokenSlots::kMissing) << c.name << " " << when;
            EXPECT_TRUE(table.slots.isSound(kTokens)) << c.name << " " << when;
        };
        expectAll("after growing");
        std::size_t grown = 0;
        table.slots.forEachPart([&](const auto& v) { grown = v.size(); });
        table.slots.fit(kTokens);
        std::size_t fitted = 0;
        table.slots.forEachPart([&](const auto& v) { fitted = v.size(); });
        EXPECT_LT(fitted, grown) << c.name;
        expectAll("after fitting");
        // Room left for a run's learning.
        const auto more = static_cast<std::uint32_t>(kTokens / 20);
        for (std::uint32_t k = kTokens; k < kTokens + more; ++k)
            ASSERT_EQ(table.intern(k), k) << c.name;
        table.slots.forEachPart([&](const auto& v) { EXPECT_EQ(v.size(), fitted) << c.name; });
    }
}

TEST(TokenSlots, SlotsNamingUnknownIdsOrWithoutAnEmptySlotAreNotSound) {
    Table table;
    table.hashOf = [](std::uint32_t k) -> std::uint64_t {
        return std::uint64_t{k} * 0x9E3779B97F4A7C15ull;
    };
    for (std::uint32_t k = 0; k < 100; ++k)
        table.intern(k);
    EXPECT_TRUE(table.slots.isSound(100));
    EXPECT_FALSE(table.slots.isSound(99)); // a slot names id 99
    table.slots.forEachPart([](auto& v) { v.assign(v.size(), (std::uint64_t{7} << 32) | 1); });
    EXPECT_FALSE(table.slots.isSound(1)); // no empty slot: a look would never end
}

} // namespace
} // namespace ilvea
