#pragma once
#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <string>

namespace ilvea {

// Scores DATA against INPUT and collects the best records of the loaded range
// into THERESULTS with their trace lines, exactly as scoring every record afresh
// would, but through the searcher. Appends one space to INPUT.
void scoreAndCollect(Conversation& c, std::string& INPUT, TurnHost& host);

} // namespace ilvea
