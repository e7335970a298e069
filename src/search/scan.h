#pragma once
// The scan: every record's line scored, in one pass, in two halves at once.

#include "search/best_records.h"

#include <cstdint>

namespace ilvea {

class KeptThread;
class RecordList;
class ScoreRule;

// Scores every record in [first, end) of `data` from its line into `best`,
// each seeing the query's subject in every history slot; a large run's second
// half on `second` when given.
void scoreByScanning(const RecordList& data, const ScoreRule& rule, std::uint32_t first,
                     std::uint32_t end, BestRecords& best, KeptThread* second = nullptr);

} // namespace ilvea
