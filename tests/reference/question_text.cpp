#include "reference/question_text.h"

#include "knowledge/text.h"

namespace ilvea::reference {

std::string questionText(std::string_view line) {
    std::string padded;
    padded.reserve(line.size() + 2);
    padded.push_back(' ');
    padded.append(line);
    padded.push_back(' ');
    std::size_t cut = position(padded, " s=");
    if (cut == 0)
        cut = position(padded, " ~ ");
    // The position is 1-based and points at the space, so the first `cut` bytes keep it.
    padded.resize(cut);
    return padded;
}

} // namespace ilvea::reference
