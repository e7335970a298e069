#pragma once
// The per-record score table of the literal scoring: one signed 32-bit score per
// record index, reset for the loaded range at the start of every turn.

#include "engine/conversation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ilvea::reference {

using ScoreTable = std::vector<std::int32_t>;

// Grows SCORE so that every record of DATA has an entry; new entries start at 0.
void ensureScoreForEveryRecord(const Conversation& c, ScoreTable& SCORE);

// Number of records of the loaded range (0..NUMOFLINES) that really exist in DATA.
std::size_t loadedRangeSize(const Conversation& c);

// The start of a turn: SCORE entries 0..NUMOFLINES back to 0, the others untouched.
void resetLoadedScores(const Conversation& c, ScoreTable& SCORE);

// Scores are 32-bit and wrap on overflow instead of invoking undefined behaviour;
// records above the loaded range are never reset and keep accumulating.
inline std::int32_t addScore(std::int32_t score, std::int32_t change) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(score) +
                                     static_cast<std::uint32_t>(change));
}

} // namespace ilvea::reference
