#pragma once
// The literal scoring, kept in the test tree as the reference that the
// program's indexed scoring is compared with.

#include "engine/conversation.h"
#include "engine/turn_host.h"
#include "reference/score_table.h"

#include <string>

namespace ilvea::reference {

// Scores every record of DATA into SCORE, collects the best of the loaded range
// into THERESULTS with their trace lines, and appends one space to INPUT.
void scoreAndCollect(Conversation& c, ScoreTable& SCORE, std::string& INPUT, TurnHost& host);

} // namespace ilvea::reference
