#include "search/scan.h"

#include "knowledge/record_list.h"
#include "knowledge/two_halves.h"
#include "search/score_rule.h"

namespace ilvea {

void scoreByScanning(const RecordList& data, const ScoreRule& rule, std::uint32_t first,
                     std::uint32_t end, BestRecords& best, KeptThread* second) {
    if (end <= first)
        return;
    // The second half's best records come after the first's.
    BestRecords halves[2];
    inTwoHalves(
        first, end,
        [&](std::size_t from, std::size_t to, std::size_t half) {
            ScoreRule::Scratch scratch;
            for (std::size_t record = from; record < to; ++record)
                halves[half].consider(static_cast<std::uint32_t>(record),
                                      rule.score(data.at(record), scratch));
        },
        second);
    best.absorb(halves[0]);
    best.absorb(halves[1]);
}

} // namespace ilvea
