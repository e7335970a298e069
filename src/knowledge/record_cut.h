#pragma once
// How each reader cuts a memory record line ("question [s=x.sbj] [p=y.jpg] ~ answer").
// All searches are case-sensitive byte searches.

#include <string>
#include <string_view>

namespace ilvea {

// The line up to and including its first "~"; empty when there is no "~".
std::string questionSide(std::string_view line);

// Reply composition's answer: every occurrence of the question side removed
// from the line, the rest trimmed. A line without "~" is its whole (trimmed) self.
std::string answerSide(std::string_view line);

// The subject that reply composition reads from a question side: from the first
// "s=" up to the first ".sbj", with ".sbj" appended (".sbj" alone when the end
// is missing or before the start). Empty when the question side holds no "s=".
std::string subjectOf(std::string_view line);

} // namespace ilvea
