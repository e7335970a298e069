#include "search/record_shape.h"

#include <algorithm>
#include <cstring>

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

bool containsMarker(std::string_view line) {
    const char* const base = line.data();
    const std::size_t n = line.size();
    for (std::size_t i = 0; i + 1 < n;) {
        const void* hit = std::memchr(base + i, '$', n - 1 - i);
        if (!hit)
            return false;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (line[i + 1] == 'v')
            return true;
        ++i;
    }
    return false;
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
