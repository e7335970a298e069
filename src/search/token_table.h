#pragma once
// Interns the words of question texts: each distinct byte string gets a dense id.
// Open addressing over one byte arena, so building an index over millions of
// records costs a hash and a probe per word, not an allocation.

#include "search/large_vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {

// FNV-1a, fed byte by byte so a caller can hash a word while it scans for its end.
struct TokenHasher {
    std::uint64_t h = 14695981039346656037ull;
    void add(char c) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // A final mix so that the low bits used for the slot are spread.
    std::uint64_t done() const {
        std::uint64_t x = h ^ (h >> 29);
        x *= 0xbf58476d1ce4e5b9ull;
        return x ^ (x >> 32);
    }
};

// The TokenHasher hash of a whole token.
inline std::uint64_t hashToken(std::string_view token) {
    TokenHasher hasher;
    for (const char c : token)
        hasher.add(c);
    return hasher.done();
}

class TokenTable {
public:
    static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

    std::uint32_t find(std::string_view token) const;
    // The id of `token`, a new one when it was not there yet.
    std::uint32_t intern(std::string_view token) { return intern(token, hashToken(token)); }
    // The same with the token's hash already computed by TokenHasher.
    std::uint32_t intern(std::string_view token, std::uint64_t hash);

    // Starts loading the slot where a token of hash `hash` would be looked for:
    // in a table of millions of tokens nearly every look misses the cache, and
    // several can miss at once.
    void prefetch(std::uint64_t hash) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[(hash >> 32) & (slots_.size() - 1)]);
    }

    std::size_t size() const { return starts_.size() - 1; }
    std::string_view token(std::uint32_t id) const {
        return std::string_view(arena_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    void clear();

private:
    void grow();

    // Each slot: the hash's upper 32 bits, which also give its place, and id + 1
    // (0 marks an empty slot).
    LargeVector<std::uint64_t> slots_;
    std::string arena_;
    LargeVector<std::uint32_t> starts_{0};
};

} // namespace ilvea
