#pragma once
// The hash walk: the records' scores bounded from the question hashes, and
// only those whose bound reaches the best score so far scored on their lines.

#include "search/best_records.h"

#include <cstdint>

namespace ilvea {

class KeptThread;
class QuestionHashes;
class RecordList;
class ScoreRule;

// The results of scoreByScanning over [first, end), through `hashes` of
// `data`'s first records; records beyond those hashed are scanned. A large
// run's second half goes to `second` when given.
void scoreThroughHashes(const RecordList& data, const QuestionHashes& hashes, const ScoreRule& rule,
                        std::uint32_t first, std::uint32_t end, BestRecords& best,
                        KeptThread* second = nullptr);

} // namespace ilvea
