#include "knowledge/record_cut.h"

#include "knowledge/text.h"

namespace ilvea {

std::string questionSide(std::string_view line) {
    const std::size_t tilde = line.find('~');
    if (tilde == std::string_view::npos)
        return {};
    return std::string(line.substr(0, tilde + 1));
}

std::string answerSide(std::string_view line) {
    // An empty question side removes nothing (replaceAll ignores an empty search text).
    return trim(replaceAll(line, questionSide(line), ""));
}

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

std::string subjectOf(std::string_view line) {
    // Cutting again is harmless when the caller already passes the question side.
    const std::string side = questionSide(line);
    const std::size_t start = position(side, "s=");
    if (start == 0)
        return {};
    const std::size_t end = position(side, ".sbj");
    std::string subject;
    if (end > start)
        subject = side.substr(start - 1, end - start);
    subject.append(".sbj");
    return subject;
}

} // namespace ilvea
