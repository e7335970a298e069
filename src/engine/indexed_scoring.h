#pragma once
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <string>

namespace ilvea {

// Scores DATA against INPUT through the score index and collects the best records
// of the loaded range into THERESULTS, writing the trace lines; appends one space to INPUT.
void scoreAndCollectIndexed(Conversation& c, std::string& INPUT, TurnHost& host);

} // namespace ilvea
