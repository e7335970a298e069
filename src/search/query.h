#pragma once
// What a turn asks of the records: the input's words with what each is worth,
// the current subject and the input's length.

#include <cstddef>
#include <cstdint>
#include <string>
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

} // namespace ilvea
