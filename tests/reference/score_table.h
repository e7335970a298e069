#pragma once
#include "engine/conversation.h"

#include <cstddef>
#include <cstdint>

namespace ilvea {

// Grows SCORE so that every record of DATA has an entry; new entries start at 0.
void ensureScoreForEveryRecord(Conversation& c);

// Number of records of the loaded range (0..NUMOFLINES) that really exist in DATA.
std::size_t loadedRangeSize(const Conversation& c);

// Scores are 32-bit and wrap on overflow instead of invoking undefined behaviour;
// records above the loaded range are never reset and keep accumulating.
inline std::int32_t addScore(std::int32_t score, std::int32_t change) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(score) +
                                     static_cast<std::uint32_t>(change));
}

} // namespace ilvea
