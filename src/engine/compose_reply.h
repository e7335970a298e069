#pragma once
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <string>
#include <string_view>

namespace ilvea {

// Draws a candidate, applies its picture and subject markers, shows the reply and
// leaves its plain form in MYRESULT. Returns the shown form.
std::string composeReply(Conversation& c, TurnHost& host);

// The plain form of a record's answer side, as a turn that drew it learns it.
std::string plainFormOf(std::string_view answer);

} // namespace ilvea
