#pragma once
// What scoring needs to know of a record line, found on the line itself rather
// than on a copy padded with a space on each side.

#include "search/word_hash.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilvea {

// The length of the question text: the padded line cut before its first " s=",
// else before its first " ~ ", else 0.
std::size_t questionLengthOf(std::string_view line);

// Where the first ".sbj" in `line` at or after byte `from` ends (one past its
// "j"), or npos when there is none.
std::size_t findSubjectEnding(std::string_view line, std::size_t from = 0);

// What one pass over a line finds: its question length (questionLengthOf),
// whether it contains "$v" (the padding cannot be part of it), and where its
// first ".sbj" ends (npos when none; findSubjectEnding(line,
// firstSubjectEnding) goes on from there).
struct LineShape {
    std::size_t questionLength = 0;
    bool hasMarker = false;
    std::size_t firstSubjectEnding = std::string_view::npos;
};
LineShape shapeOf(std::string_view line);

// Whether a text has a space at an end, so that it could match the padding
// around a line.
inline bool touchesPadding(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

// The key of the subject whose ".sbj" ends at `sbjEnd` in `text`: from the last
// "=" before the ".sbj" to its end ("=bio.sbj"). Empty when there is no "=".
std::string_view subjectKeyOf(std::string_view text, std::size_t sbjEnd);

// The key every line containing `subject` holds at one of its ".sbj" endings,
// when there is one: for a subject ending in ".sbj" with an "=" before it, which
// cannot match the padding. Else empty: any line may contain the subject.
std::string_view subjectKeyToLookFor(std::string_view subject);

// Whether `text` stands in the line padded with a space on each side; an empty
// text stands in none. `scratch` holds the padded copy when one is needed.
bool paddedLineContains(std::string_view line, std::string_view text, std::string& scratch);

// Only a token whose ends are above code 32 can equal a trimmed input word.
inline bool canMatchAWord(std::string_view token) {
    return !token.empty() && static_cast<unsigned char>(token.front()) > 32 &&
           static_cast<unsigned char>(token.back()) > 32;
}

// Calls `f(token)` for every word of the question text (the padded line's first
// `length` bytes) that an input word could equal.
template <typename F> void forEachQuestionWord(std::string_view line, std::size_t length, F&& f) {
    // Its words are the line's words before byte length - 1 (the leading pad is a space).
    const std::string_view question = line.substr(0, length == 0 ? 0 : length - 1);
    std::size_t start = 0;
    const auto wordEndsAt = [&](std::size_t end) __attribute__((always_inline)) {
        const std::string_view token = question.substr(start, end - start);
        if (canMatchAWord(token))
            f(token);
        start = end + 1;
    };
    const char* const text = question.data();
    const std::size_t n = question.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // The spaces of up to 64 bytes at a time as one mask, from blocks of 16 read
    // within the line (which goes on past the question), those past the
    // question left out: a question is mostly one mask, gone through bit by bit.
    constexpr std::size_t kBlock = 16;
    const __m128i space = _mm_set1_epi8(' ');
    while (i < n && i + kBlock <= line.size()) {
        std::uint64_t spaces = 0;
        std::size_t got = 0;
        for (; got < 64 && i + got < n && i + got + kBlock <= line.size(); got += kBlock) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + got));
            spaces |= std::uint64_t{static_cast<std::uint16_t>(
                          _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)))}
                      << got;
        }
        const std::size_t span = std::min(got, n - i);
        if (span < 64)
            spaces &= (std::uint64_t{1} << span) - 1;
        for (; spaces != 0; spaces &= spaces - 1)
            wordEndsAt(i + static_cast<std::size_t>(std::countr_zero(spaces)));
        i += span;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: a byte of `spaces` has its top bit set exactly
        // where the text has a space.
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, text + i, sizeof w);
            const std::uint64_t x = w ^ 0x2020202020202020ull;
            std::uint64_t spaces = ~(((x & kLow7) + kLow7) | x | kLow7);
            for (; spaces != 0; spaces &= spaces - 1)
                wordEndsAt(i + static_cast<std::size_t>(std::countr_zero(spaces)) / 8);
        }
    }
#endif
    for (; i < n; ++i)
        if (text[i] == ' ')
            wordEndsAt(i);
    wordEndsAt(n);
}

} // namespace ilvea
