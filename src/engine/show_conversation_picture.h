#pragma once
#include "engine/turn_host.h"

#include <string_view>

namespace ilvea {

// Shows the named picture of the data directory when it exists there. A name
// that would leave the data directory counts as missing; a picture that cannot
// be decoded is reported and the turn goes on without it.
void showConversationPicture(std::string_view fileName, TurnHost& host);

} // namespace ilvea
