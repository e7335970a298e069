#include "engine/score_table.h"

#include <algorithm>

namespace ilvea {

void ensureScoreForEveryRecord(Conversation& c) {
    if (c.SCORE.size() < c.DATA.size())
        c.SCORE.resize(c.DATA.size(), 0);
}

std::size_t loadedRangeSize(const Conversation& c) {
    if (c.NUMOFLINES < 0)
        return 0;
    // NUMOFLINES is 0 before the first load, when DATA may still be empty.
    return std::min(static_cast<std::size_t>(c.NUMOFLINES) + 1, c.DATA.size());
}

} // namespace ilvea
