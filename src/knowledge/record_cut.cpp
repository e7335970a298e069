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
