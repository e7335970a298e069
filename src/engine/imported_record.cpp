#include "engine/imported_record.h"

#include "engine/complete_turn.h"
#include "engine/compose_reply.h"
#include "engine/normalise_input.h"
#include "engine/replacement_pairs.h"
#include "knowledge/text.h"

namespace ilvea {

namespace {

// A "~" ends the question side and ".sbj" would end a subject marker early.
std::string neutralQuestion(std::string_view typed) {
    std::string text = withoutMarkers(lowerAscii(asOneLine(std::string(typed))));
    text = replaceAll(replaceAll(text, " ~ ", " "), "~", " ");
    return replaceAll(text, ".sbj", ". sbj");
}

// What a question may not hold once made, whatever replacements.txt did to it.
bool holdsMarker(std::string_view question) {
    for (const char* marker : {"~", "s=", "p=", "$v", ".sbj", "\r", "\n"})
        if (contains(question, marker))
            return true;
    return false;
}

} // namespace

std::string withoutMarkers(std::string_view text) {
    std::string out = replaceAll(text, "s=", "s =");
    out = replaceAll(out, "p=", "p =");
    return replaceAll(out, "$v", "$ v");
}

std::string safeSubjectName(std::string_view name) {
    std::string safe;
    bool gap = false;
    for (const char raw : name) {
        const auto ch = static_cast<unsigned char>(raw);
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                          (ch >= '0' && ch <= '9') || ch == '-' || ch >= 0x80;
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !safe.empty())
            safe.push_back('_');
        gap = false;
        safe.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : raw);
    }
    return safe;
}

ImportedRecord makeImportedRecord(Conversation& c, const ImportedPair& pair) {
    std::string question;
    try {
        question = learntQuestion(c, normaliseInput(c, neutralQuestion(pair.question)));
    } catch (const ReplacementGrowthError&) {
        return {{}, "replacements.txt makes the question longer than 1 MiB"};
    }
    if (question.empty())
        return {{}, "empty question"};
    if (holdsMarker(question))
        return {{}, "replacements.txt puts a marker into the question"};
    const std::string answer =
        trim(withoutMarkers(plainFormOf(asOneLine(std::string(pair.answer)))));
    if (answer.empty())
        return {{}, "empty answer"};
    std::string record = question;
    if (const std::string subject = safeSubjectName(pair.subject); !subject.empty())
        record += " s=" + subject + ".sbj";
    record += " ~ " + answer;
    return {record, {}};
}

} // namespace ilvea
