#pragma once
#include "engine/complete_turn.h"
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <string_view>

namespace ilvea {

// One whole Enter turn: normalise, picture request, scoring, reply, completion,
// in that order. Each stage works on the Conversation and reaches the outside
// world only through TurnHost.
TurnOutcome runTurn(Conversation& c, std::string_view inputBoxText, TurnHost& host);

} // namespace ilvea
