#pragma once
// Scoring's question text of a memory record line, cut the literal way.

#include <string>
#include <string_view>

namespace ilvea::reference {

// The padded line (" " + line + " ") cut just before the first " s=" plus one
// byte (it keeps the space), else before the first " ~ " plus one, else empty.
// It starts and ends with a space.
std::string questionText(std::string_view line);

} // namespace ilvea::reference
