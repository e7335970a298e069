#pragma once
// Open addressing from a token's hash to its dense id. The slots do not hold the
// tokens themselves: the caller tells whether an id is the token looked for, so
// that tokens can stay wherever they already are (an arena of their own, or the
// very lines they were read from).

#include "search/large_vector.h"

#include <cstddef>
#include <cstdint>

namespace ilvea {

class TokenSlots {
public:
    static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

    // The id `isToken(id)` says yes to among those of hash `hash`, else kMissing.
    template <typename IsToken> std::uint32_t find(std::uint64_t hash, IsToken&& isToken) const {
        if (slots_.empty())
            return kMissing;
        const std::uint64_t tag = hash >> 32;
        for (std::size_t i = placeOf(tag);; i = next(i)) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0)
                return kMissing;
            const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1;
            if ((slot >> 32) == tag && isToken(id))
                return id;
        }
    }

    // As find(), but a token not found yet takes id `count` (the number of ids
    // so far), which is returned.
    template <typename IsToken>
    std::uint32_t intern(std::uint64_t hash, std::uint32_t count, IsToken&& isToken) {
        // Up to three slots in four taken: the slots of a memory of mostly unique
        // words outweigh its records' lists otherwise.
        if ((std::size_t{count} + 1) * 4 > slots_.size() * 3)
            grow(slots_.empty() ? kFewest : slots_.size() * 2);
        const std::uint64_t tag = hash >> 32;
        for (std::size_t i = placeOf(tag);; i = next(i)) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = (tag << 32) | (count + std::uint64_t{1});
                return count;
            }
            const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1;
            if ((slot >> 32) == tag && isToken(id))
                return id;
        }
    }

    // Starts loading the slot where a token of hash `hash` would be looked for:
    // in a table of millions of tokens nearly every look misses the cache, and
    // several can miss at once. (No test for an empty table: behind a branch, the
    // compiler drops the prefetch; a prefetch never faults.)
    void prefetch(std::uint64_t hash) const {
        __builtin_prefetch(slots_.data() + placeOf(hash >> 32));
    }

    // Room for `count` ids in all, so that adding them places no slot again;
    // when the slots grow for it, as fit() leaves them.
    void reserve(std::size_t count);
    // Just the room `count` ids need, and a sixteenth more for what a long run
    // learns, unless the table is near that already: a table grown by doubling
    // may be half empty, and a memory of mostly unique words has tens of
    // millions of them.
    void fit(std::size_t count);
    // Empties the table and gives its memory back.
    void clear() { releaseMemory(slots_); }
    // Whether slots read from a file hold `count` ids safely.
    bool isSound(std::size_t count) const;

    template <typename Part> void forEachPart(Part&& part) { part(slots_); }
    template <typename Part> void forEachPart(Part&& part) const { part(slots_); }

private:
    static constexpr std::size_t kFewest = 1024;
    // The tag scaled to the table: any size will do, not only powers of two.
    std::size_t placeOf(std::uint64_t tag) const { return (tag * slots_.size()) >> 32; }
    std::size_t next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    void grow(std::size_t capacity);

    // Each slot: the hash's upper 32 bits, which also give its place, and id + 1
    // (0 marks an empty slot).
    LargeVector<std::uint64_t> slots_;
};

} // namespace ilvea
