#pragma once
// A fast hash of short byte strings, and a table that gives each distinct one a
// dense id: interning millions of them costs a hash and a probe each, not an
// allocation.

#include "search/large_vector.h"
#include "search/token_slots.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {

namespace token_hash {

inline std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline std::uint64_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The two halves of a 128-bit product folded together: one multiplication
// spreads every input bit over the whole result.
__extension__ typedef unsigned __int128 Wide;
inline std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
    const Wide r = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}
inline constexpr std::uint64_t kA = 0xa0761d6478bd642full;
inline constexpr std::uint64_t kB = 0xe7037ed1a0b428dbull;
inline constexpr std::uint64_t kC = 0x8ebc6af09c88c6e3ull;

} // namespace token_hash

// A word's hash, taken eight bytes at a time: question words are hashed by the
// million on every build and every scan, so a byte at a time would cost more
// than finding them. Reads only the word's own bytes.
inline std::uint64_t hashToken(std::string_view token) {
    using namespace token_hash;
    const char* p = token.data();
    const std::size_t n = token.size();
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t seed = kC;
    if (n <= 16) {
        if (n >= 4) {
            const std::size_t step = (n >> 3) << 2;
            a = (load32(p) << 32) | load32(p + step);
            b = (load32(p + n - 4) << 32) | load32(p + n - 4 - step);
        } else if (n > 0) {
            a = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) |
                static_cast<unsigned char>(p[n - 1]);
        }
    } else {
        std::size_t left = n;
        while (left > 16) {
            seed = fold(load64(p) ^ kB, load64(p + 8) ^ seed);
            p += 16;
            left -= 16;
        }
        a = load64(p + left - 16);
        b = load64(p + left - 8);
    }
    return fold(kB ^ n, fold(a ^ kB, b ^ seed ^ kA));
}

// Interns tokens kept in an arena of its own.
class TokenTable {
public:
    static constexpr std::uint32_t kMissing = TokenSlots::kMissing;

    std::uint32_t find(std::string_view token) const {
        return slots_.find(hashToken(token),
                           [&](std::uint32_t id) { return this->token(id) == token; });
    }
    // The id of `token`, a new one when it was not there yet.
    std::uint32_t intern(std::string_view token) { return intern(token, hashToken(token)); }
    // The same with the token's hashToken() already computed.
    std::uint32_t intern(std::string_view token, std::uint64_t hash);

    void prefetch(std::uint64_t hash) const { slots_.prefetch(hash); }

    std::size_t size() const { return starts_.size() - 1; }
    std::string_view token(std::uint32_t id) const {
        return std::string_view(arena_.data() + starts_[id], starts_[id + 1] - starts_[id]);
    }
    // Room for `more` tokens of `moreBytes` bytes in all, so that adding them
    // neither copies the tokens nor places the slots again on the way.
    void reserveMore(std::size_t more, std::size_t moreBytes);
    std::size_t bytes() const { return arena_.size(); }
    void clear();

    // Calls `part(vector)` for each of the table's parts in a fixed order: how the
    // index file writes and reads them.
    template <typename Part> void forEachPart(Part&& part) {
        slots_.forEachPart(part);
        part(arena_);
        part(starts_);
    }
    template <typename Part> void forEachPart(Part&& part) const {
        slots_.forEachPart(part);
        part(arena_);
        part(starts_);
    }
    // Whether parts read from a file make a table that can be used safely.
    bool isSound() const;

private:
    TokenSlots slots_;
    LargeVector<char> arena_;
    LargeVector<std::uint32_t> starts_{0};
};

} // namespace ilvea
