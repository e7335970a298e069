#pragma once
// The scan: one pass over the records' lines, without the index.

#include "search/best_records.h"
#include "search/query.h"

#include <cstdint>

namespace ilvea {
class QuestionHashes;
class RecordList;
} // namespace ilvea

namespace ilvea::scoring {

// Scores every record in [first, end) in one pass over their lines, without the
// index: their question texts' words, "$v" and the query's subject (which all
// history slots hold from record kHistorySlots on). For a turn right after a
// load, when building the index would cost more than the turn.
void scoreByScanning(const RecordList& data, const Query& query, std::uint32_t first,
                     std::uint32_t end, BestRecords& best);

// The same results through the records' question hashes: only the records whose
// bound from their hashes reaches the best score so far are scored on their
// lines. Records beyond those hashed are scanned. `listed`: the hashes' holders
// are listed (QuestionHashes::listHolders), and may be followed.
void scoreThroughHashes(const RecordList& data, const QuestionHashes& hashes, bool listed,
                        const Query& query, std::uint32_t first, std::uint32_t end,
                        BestRecords& best);

} // namespace ilvea::scoring
