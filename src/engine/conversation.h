#pragma once
// The conversation state owned by whoever runs the conversation (the main
// window or the console). Field names are the program's historical ones.

#include "knowledge/record_list.h"
#include "search/planner.h"
#include "search/score_index.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ilvea {

struct Conversation {
    RecordList DATA;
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
    // How long DATA took to read from memory.txt, wherever it was read: a kept
    // index is judged by it.
    std::chrono::steady_clock::duration memoryLoading{};
    // Derived from DATA; lets a turn score only the records that can win.
    ScoreIndex scoreIndex;
    // How a turn goes through DATA: a scan right after a load, then the index.
    Planner scorePlanner;
};

} // namespace ilvea
