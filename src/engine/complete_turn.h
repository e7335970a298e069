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

// The question side a turn learns from its normalised input, trimmed.
std::string learntQuestion(const Conversation& c, std::string INPUT);
// The record a turn learns from its normalised input and its plain reply.
std::string learntRecord(const Conversation& c, std::string INPUT, std::string_view plainReply);

// Learns, logs (a failing append is reported, the turn goes on), pumps, speaks.
TurnOutcome completeTurn(Conversation& c, std::string INPUT, std::string_view inputBoxText,
                         std::string shown, TurnHost& host);

} // namespace ilvea
