#pragma once
#include "engine/turn_host.h"

#include <string>

namespace ilvea {

// A "show me"/"can i see" request: strips the request words, pumps messages,
// trims, and shows <name>.jpg from the data directory when it exists.
// Returns INPUT unchanged when it is no request.
std::string handlePictureRequest(std::string INPUT, TurnHost& host);

} // namespace ilvea
