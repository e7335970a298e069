#pragma once
// What a turn asks of the records: the input's words with what each is worth,
// the current subject and the input's length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {

// An input word and what a record whose question text holds it gains.
struct WordPoints {
    std::string word;
    std::int32_t points = 0;
};

struct Query {
    // Each distinct word once, in the order the input first has it.
    std::vector<WordPoints> words;
    std::string subject;
    std::size_t inputLength = 0;
};

// The query of the padded input INPUT (ending in a space) with `subject`: its
// words as the byte-by-byte scan finds them (a word ends at a space, is
// trimmed, and counts once per occurrence; words that trim to nothing are
// skipped).
Query queryOf(std::string_view INPUT, std::string subject);

} // namespace ilvea
