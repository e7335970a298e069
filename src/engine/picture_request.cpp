#include "engine/picture_request.h"

#include "engine/show_conversation_picture.h"
#include "knowledge/text.h"

#include <array>

namespace ilvea {

namespace {

// Removed in this order, each from the result of the one before; longer phrases
// go first so that "show me your" does not leave "your" behind.
constexpr std::array<std::string_view, 8> kRemovalPhrases = {
    "show me your",   "show me an ",   "show me a ",   "show me",
    "can i see your", "can i see an ", "can i see a ", "can i see ",
};

} // namespace

std::string handlePictureRequest(std::string INPUT, TurnHost& host) {
    if (!contains(INPUT, "show me") && !contains(INPUT, "can i see"))
        return INPUT;
    for (std::string_view phrase : kRemovalPhrases)
        INPUT = replaceAll(INPUT, phrase, "");
    host.pumpMessages();
    INPUT = trim(INPUT);
    showConversationPicture(INPUT + ".jpg", host);
    return INPUT;
}

} // namespace ilvea
