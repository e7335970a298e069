#pragma once
// The conversation state owned by whoever runs the conversation (the main
// window or the console). Field names are the program's historical ones.

#include "knowledge/record_file.h"
#include "knowledge/record_list.h"
#include "search/searcher.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ilvea {

struct Conversation {
    RecordList DATA;
    // memory.txt as DATA was last read from or written to it.
    RecordFile memoryFile;
    // Index of the last record right after the last load or seeding; records
    // 0..NUMOFLINES are the loaded range that candidates come from.
    std::int32_t NUMOFLINES = 0;
    RecordList REPLACEMENTS;
    std::vector<std::string> REPLACEMENTSA;
    std::vector<std::string> REPLACEMENTSB;
    std::vector<std::string> THERESULTS;
    std::array<std::string, 6> TRACKSUBJECT;
    std::string SUBJECTS;
    std::string MYRESULT;
    // memory.txt is there but its last load failed: DATA does not hold its lines,
    // so saving DATA over it would lose them.
    bool memoryUnread = false;
    // When set, a save that merged another writer's changes leaves the reading
    // again to the owner (the window reads a large file aside): it only sets
    // memoryReloadDue, which the next reload of the data files clears.
    bool reloadMergedLater = false;
    bool memoryReloadDue = false;
    // Finds the records of DATA a turn can win with.
    Searcher searcher;
};

} // namespace ilvea
