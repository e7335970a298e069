#include "search/record_shape.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilvea {

// The padded line's first " s=" wins, else its first " ~ ". Both are found
// through their rare bytes '=' and '~'. An occurrence at the start of the padded
// line means the line starts with "s=" or "~ " (or is "~"), one at its end that
// the line ends with " ~".
std::size_t questionLengthOf(std::string_view line) {
    const char* const base = line.data();
    const std::size_t n = line.size();
    for (std::size_t e = 0; e < n; ++e) {
        const void* hit = std::memchr(base + e, '=', n - e);
        if (!hit)
            break;
        e = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (e >= 1 && line[e - 1] == 's' && (e == 1 || line[e - 2] == ' '))
            return e;
    }
    for (std::size_t t = 0; t < n; ++t) {
        const void* hit = std::memchr(base + t, '~', n - t);
        if (!hit)
            break;
        t = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if ((t == 0 || line[t - 1] == ' ') && (t + 1 == n || line[t + 1] == ' '))
            return t == 0 ? 1 : t + 1;
    }
    return 0;
}

namespace {

// Gathers a LineShape from the line's bytes '=', '~', '$' and 'j', taken in order.
class ShapeGatherer {
public:
    explicit ShapeGatherer(std::string_view line) : p_(line.data()), n_(line.size()) {}

    void look(std::size_t i) {
        switch (p_[i]) {
        case '=':
            if (!lengthFound_ && i >= 1 && p_[i - 1] == 's' && (i == 1 || p_[i - 2] == ' ')) {
                shape_.questionLength = i;
                lengthFound_ = true;
            }
            break;
        case '~':
            if (tildeLength_ == 0 && (i == 0 || p_[i - 1] == ' ') &&
                (i + 1 == n_ || p_[i + 1] == ' '))
                tildeLength_ = i == 0 ? 1 : i + 1;
            break;
        case '$':
            if (i + 1 < n_ && p_[i + 1] == 'v')
                shape_.hasMarker = true;
            break;
        case 'j':
            if (shape_.firstSubjectEnding == std::string_view::npos && i >= 3 &&
                std::memcmp(p_ + i - 3, ".sb", 3) == 0)
                shape_.firstSubjectEnding = i + 1;
            break;
        default:
            break;
        }
    }

    LineShape shape() const {
        LineShape shape = shape_;
        if (!lengthFound_)
            shape.questionLength = tildeLength_;
        return shape;
    }

private:
    const char* p_;
    std::size_t n_;
    LineShape shape_;
    bool lengthFound_ = false;
    std::size_t tildeLength_ = 0; // of the first " ~ ", never 0 once found
};

bool mayShapeTheLine(char c) {
    return c == '=' || c == '~' || c == '$' || c == 'j';
}

} // namespace

LineShape shapeOf(std::string_view line) {
    ShapeGatherer gatherer(line);
    const char* const p = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, with the byte each needs beside it tested too:
    // "s=", "~", "$v" and ".??j" are rare, so that the few left are gone through.
    // Each block reads from three bytes before it to one after it.
    constexpr std::size_t kBefore = 3;
    constexpr std::size_t kBlock = 16;
    if (n >= kBefore + kBlock + 1) {
        for (; i < kBefore; ++i)
            if (mayShapeTheLine(p[i]))
                gatherer.look(i);
        const auto at = [p](std::size_t from) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        };
        const auto is = [](__m128i bytes, char c) {
            return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
        };
        const auto candidates = [&](std::size_t from) {
            const __m128i bytes = at(from);
            const __m128i equals = _mm_and_si128(is(bytes, '='), is(at(from - 1), 's'));
            const __m128i marker = _mm_and_si128(is(bytes, '$'), is(at(from + 1), 'v'));
            const __m128i subject = _mm_and_si128(is(bytes, 'j'), is(at(from - 3), '.'));
            return static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(equals, is(bytes, '~')), _mm_or_si128(marker, subject))));
        };
        const auto lookAt = [&](std::size_t from, unsigned mask) {
            for (; mask != 0; mask &= mask - 1)
                gatherer.look(from + static_cast<std::size_t>(std::countr_zero(mask)));
        };
        for (; i + kBlock + 1 <= n; i += kBlock)
            lookAt(i, candidates(i));
        // The bytes left but the last, in a block that ends where that one does,
        // its bytes already gone through left out.
        if (i + 1 < n) {
            const std::size_t from = n - kBlock - 1;
            lookAt(from, candidates(from) & ~((1u << (i - from)) - 1));
            i = n - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (mayShapeTheLine(p[i]))
            gatherer.look(i);
    return gatherer.shape();
}

std::string_view subjectKeyOf(std::string_view text, std::size_t sbjEnd) {
    const std::size_t eq = text.substr(0, sbjEnd - 4).rfind('=');
    return eq == std::string_view::npos ? std::string_view() : text.substr(eq, sbjEnd - eq);
}

std::string_view subjectKeyToLookFor(std::string_view subject) {
    constexpr std::string_view kEnding = ".sbj";
    if (!subject.ends_with(kEnding) || touchesPadding(subject))
        return {};
    return subjectKeyOf(subject, subject.size());
}

// Found through its rare last letter: far cheaper than a search for ".sbj".
std::size_t findSubjectEnding(std::string_view line, std::size_t from) {
    const char* const base = line.data();
    for (std::size_t at = std::max<std::size_t>(from, 3); at < line.size(); ++at) {
        const void* hit = std::memchr(base + at, 'j', line.size() - at);
        if (!hit)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (std::memcmp(base + at - 3, ".sb", 3) == 0)
            return at + 1;
    }
    return std::string_view::npos;
}

bool paddedLineContains(std::string_view line, std::string_view text, std::string& scratch) {
    if (text.empty())
        return false;
    if (!touchesPadding(text))
        return memmem(line.data(), line.size(), text.data(), text.size()) != nullptr;
    scratch.assign(1, ' ');
    scratch.append(line);
    scratch.push_back(' ');
    return scratch.find(text) != std::string::npos;
}

} // namespace ilvea
