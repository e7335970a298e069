#pragma once
// The memory record an imported question and answer make: the one the exchange
// would have taught had the user typed the question and been given the answer,
// with nothing in the imported text able to change what the record means.

#include "engine/conversation.h"
#include "knowledge/import_pairs.h"

#include <string>
#include <string_view>

namespace ilvea {

struct ImportedRecord {
    std::string record;     // empty when skipped
    std::string skipReason; // why no record was made
};

// Uses the replacement pairs of `c` as learning does; `c` is otherwise unchanged
// but for its turn's candidate list.
ImportedRecord makeImportedRecord(Conversation& c, const ImportedPair& pair);

// What makes the markers that the record readers look for inert: "s=", "p=" and
// "$v" get a space inside ("s =", "p =", "$ v").
std::string withoutMarkers(std::string_view text);

// A subject name that can stand in "s=<name>.sbj": ASCII letters lower-cased,
// every run of other ASCII characters but digits, "-" and "_" one "_", no "_" at
// either end. Empty when nothing is left.
std::string safeSubjectName(std::string_view name);

} // namespace ilvea
