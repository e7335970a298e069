#include "engine/turn.h"

namespace ilvea {

TurnOutcome runTurn(Conversation& c, std::string_view inputBoxText, TurnHost& host) {
    std::string INPUT = normaliseInput(c, inputBoxText);
    INPUT = handlePictureRequest(std::move(INPUT), host);
    scoreAndCollect(c, INPUT, host);
    std::string shown = composeReply(c, host);
    return completeTurn(c, std::move(INPUT), inputBoxText, std::move(shown), host);
}

} // namespace ilvea
