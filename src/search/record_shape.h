#pragma once
// What scoring needs to know of a record line, found on the line itself rather
// than on a copy padded with a space on each side.

#include "search/token_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ilvea {

// The length of the question text: the padded line cut before its first " s=",
// else before its first " ~ ", else 0.
std::size_t questionLengthOf(std::string_view line);

// Whether the line contains "$v" (the padding cannot be part of it).
bool containsMarker(std::string_view line);

// Whether a text has a space at an end, so that it could match the padding
// around a line.
inline bool touchesPadding(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

// Whether `text` stands in the line padded with a space on each side; an empty
// text stands in none. `scratch` holds the padded copy when one is needed.
bool paddedLineContains(std::string_view line, std::string_view text, std::string& scratch);

// Only a token whose ends are above code 32 can equal a trimmed input word.
inline bool canMatchAWord(std::string_view token) {
    return !token.empty() && static_cast<unsigned char>(token.front()) > 32 &&
           static_cast<unsigned char>(token.back()) > 32;
}

// Calls `f(token, hash)` for every word of the question text (the padded line's
// first `length` bytes) that an input word could equal, with its TokenHasher hash.
template <typename F> void forEachQuestionWord(std::string_view line, std::size_t length, F&& f) {
    // Its words are the line's words before byte length - 1 (the leading pad is a space).
    const std::string_view question = line.substr(0, length == 0 ? 0 : length - 1);
    TokenHasher hasher;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= question.size(); ++i) {
        if (i < question.size() && question[i] != ' ') {
            hasher.add(question[i]);
            continue;
        }
        const std::string_view token = question.substr(start, i - start);
        if (canMatchAWord(token))
            f(token, hasher.done());
        hasher = TokenHasher();
        start = i + 1;
    }
}

} // namespace ilvea
