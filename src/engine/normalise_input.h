#pragma once
#include "engine/conversation.h"

#include <string>
#include <string_view>

namespace ilvea {

// Clears THERESULTS and returns the input box text
// lower-cased (A-Z), trimmed, replaced, double-space collapsed once and padded.
std::string normaliseInput(Conversation& c, std::string_view inputBoxText);

} // namespace ilvea
