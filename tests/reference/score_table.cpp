#include "reference/score_table.h"

#include <algorithm>

namespace ilvea::reference {

void ensureScoreForEveryRecord(const Conversation& c, ScoreTable& SCORE) {
    if (SCORE.size() < c.DATA.size())
        SCORE.resize(c.DATA.size(), 0);
}

std::size_t loadedRangeSize(const Conversation& c) {
    if (c.NUMOFLINES < 0)
        return 0;
    // NUMOFLINES is 0 before the first load, when DATA may still be empty.
    return std::min(static_cast<std::size_t>(c.NUMOFLINES) + 1, c.DATA.size());
}

void resetLoadedScores(const Conversation& c, ScoreTable& SCORE) {
    ensureScoreForEveryRecord(c, SCORE);
    const std::size_t loaded = loadedRangeSize(c);
    for (std::size_t INDEX = 0; INDEX < loaded; ++INDEX)
        SCORE[INDEX] = 0;
}

} // namespace ilvea::reference
