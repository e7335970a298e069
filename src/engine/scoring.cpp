// Scoring: the same trace lines, candidates, best score and subject history as
// cutting and comparing every record afresh; the searcher finds the best records.

#include "engine/scoring.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ilvea {

void scoreAndCollect(Conversation& c, std::string& INPUT, TurnHost& host) {
    host.trace("processsing " + INPUT);
    INPUT += " ";

    const std::size_t count = c.DATA.size();
    const std::size_t loaded =
        c.NUMOFLINES < 0 ? 0 : std::min<std::size_t>(count, std::size_t(c.NUMOFLINES) + 1);
    const std::array<std::string, 6> history = c.TRACKSUBJECT;
    const BestRecords best =
        c.searcher.scoreTurn(c.DATA, queryOf(INPUT, c.SUBJECTS), history, loaded);

    for (const std::uint32_t record : best.records) {
        c.THERESULTS.emplace_back(c.DATA[record]);
        host.trace(std::string(c.DATA[record]) + " " + std::to_string(best.best));
    }

    // The history shifts once per record visited, the current subject entering slot 0.
    const std::size_t shifts = std::min<std::size_t>(count, 6);
    for (std::size_t k = 0; k < 6; ++k)
        c.TRACKSUBJECT[k] = k < shifts ? c.SUBJECTS : history[k - shifts];
}

} // namespace ilvea
