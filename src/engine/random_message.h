#pragma once
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <optional>
#include <string>

namespace ilvea {

// A random "motivation" message in its shown form; nullopt when no record qualifies.
std::optional<std::string> drawRandomMessage(const Conversation& c, TurnHost& host);

} // namespace ilvea
