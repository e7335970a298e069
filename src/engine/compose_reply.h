#pragma once
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <string>

namespace ilvea {

// Draws a candidate, applies its picture and subject markers, shows the reply and
// leaves its plain form in MYRESULT. Returns the shown form.
std::string composeReply(Conversation& c, TurnHost& host);

} // namespace ilvea
