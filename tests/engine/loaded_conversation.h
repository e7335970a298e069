#pragma once
// A conversation whose memory was just loaded with the given records.

#include "engine/conversation.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ilvea::test {

inline Conversation loadedConversation(const std::vector<std::string_view>& records) {
    Conversation c;
    for (std::string_view record : records)
        c.DATA.append(record);
    c.NUMOFLINES = static_cast<std::int32_t>(c.DATA.size()) - 1;
    return c;
}

inline void addReplacementPair(Conversation& c, std::string_view left, std::string_view right) {
    c.REPLACEMENTS.append(std::string(left) + " = " + std::string(right));
    c.REPLACEMENTSA.emplace_back(left);
    c.REPLACEMENTSB.emplace_back(right);
}

} // namespace ilvea::test
