#pragma once
// A fast hash of short byte strings: question words are hashed by the million
// on every build of the question hashes and every scan.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The 16-bit hash of a question word that the question hashes keep.
inline std::uint16_t questionWordHash(std::string_view word) {
    return static_cast<std::uint16_t>(hashToken(word) >> 48);
}

// Subject keys are hashed to fewer values: a memory has few.
inline constexpr unsigned kSubjectKeyHashBits = 12;
inline std::uint16_t subjectKeyHash(std::string_view key) {
    return static_cast<std::uint16_t>(hashToken(key) >> (64 - kSubjectKeyHashBits));
}

} // namespace ilvea
