#pragma once
#include "engine/conversation.h"

#include <string>

namespace ilvea {

// Applies the replacement pairs in file order, each a replace-all on the result
// of the one before. Only pairs whose both sides were loaded take part.
std::string applyReplacementPairs(const Conversation& c, std::string text);

} // namespace ilvea
