#include "engine/compose_reply.h"

#include "engine/show_conversation_picture.h"
#include "engine/unicode_case.h"
#include "knowledge/record_cut.h"
#include "knowledge/text.h"

#include <cstdint>

namespace ilvea {

namespace {

// The file named between the first "p=" and the first ".jpg" of the question
// side; ".jpg" alone when the end is missing or stands before the start.
std::string pictureNameOf(const std::string& TEMP3) {
    const std::size_t s = position(TEMP3, "p=");
    const std::size_t e = position(TEMP3, ".jpg");
    std::string TEMP4;
    if (e > s)
        TEMP4 = TEMP3.substr(s - 1, e - s);
    return trim(replaceAll(TEMP4, "p=", "")) + ".jpg";
}

// The plain form is made from the shown form: no "?" or "!", no doubled or
// final full stop, all lower case. The first letter therefore goes through the
// upper-casing and back ("ß" comes back as "ss", "ﬁ" as "fi").
std::string plainReply(std::string text) {
    for (const char* noise : {"..", "?.", "!.", "?", "!"})
        text = replaceAll(text, noise, "");
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return lowerFull(text);
}

} // namespace

std::string plainFormOf(std::string_view answer) {
    return plainReply(upperFirst(trim(answer)) + ".");
}

std::string composeReply(Conversation& c, TurnHost& host) {
    if (c.THERESULTS.empty()) {
        c.MYRESULT = "I am not sure";
    } else {
        const auto count = static_cast<std::uint32_t>(c.THERESULTS.size());
        const std::string TEMP = trim(c.THERESULTS[host.randomBelow(count)]);
        const std::string TEMP3 = questionSide(TEMP);
        const std::string answer = replaceAll(TEMP, TEMP3, "");
        // Markers count only in the question side; after the "~" they are plain text.
        if (contains(TEMP3, "p="))
            showConversationPicture(pictureNameOf(TEMP3), host);
        if (contains(TEMP3, "s="))
            c.SUBJECTS = subjectOf(TEMP3);
        c.MYRESULT = trim(answer);
    }
    const std::string shown = upperFirst(c.MYRESULT) + ".";
    host.showMessage(shown);
    c.MYRESULT = plainReply(shown);
    return shown;
}

} // namespace ilvea
