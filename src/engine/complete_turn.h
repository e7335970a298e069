#pragma once
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <string>
#include <string_view>

namespace ilvea {

struct TurnOutcome {
    std::string shown;   // what the message box shows
    std::string learnt;  // the record appended to DATA
    std::string logLine; // the line for log.txt (without CR LF)
};

// Learns, logs (a failing append is reported, the turn goes on), pumps, speaks.
TurnOutcome completeTurn(Conversation& c, std::string INPUT, std::string_view inputBoxText,
                         std::string shown, TurnHost& host);

} // namespace ilvea
