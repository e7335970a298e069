#include "engine/run_turn.h"

#include "engine/compose_reply.h"
#include "engine/normalise_input.h"
#include "engine/picture_request.h"
#include "engine/scoring.h"

#include <string>
#include <utility>

namespace ilvea {

TurnOutcome runTurn(Conversation& c, std::string_view inputBoxText, TurnHost& host) {
    std::string INPUT = normaliseInput(c, inputBoxText);
    INPUT = handlePictureRequest(std::move(INPUT), host);
    scoreAndCollect(c, INPUT, host);
    std::string shown = composeReply(c, host);
    return completeTurn(c, std::move(INPUT), inputBoxText, std::move(shown), host);
}

} // namespace ilvea
