#pragma once
// The stages of one conversation turn, the activation load, random messages and
// the greeting. Each stage works on the Conversation and reaches the outside
// world only through TurnHost.

#include "engine/conversation.h"
#include "engine/turn_host.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ilvea {

// The main window's activation, data part: rebuilds DATA and the replacement
// lists from the data files, clears SUBJECTS, seeds memory.txt when missing,
// sets NUMOFLINES. Throws FileError; what the completed steps did stays.
void reloadFromDataFiles(Conversation& c);

// Takes `loaded`, read from memory.txt on another thread, as DATA when DATA was not
// read from memory.txt yet and the file still holds exactly those lines: the
// activation that follows then keeps it instead of reading the file again.
void adoptMemoryReadAside(Conversation& c, RecordList&& loaded);

// While the memory editor has memory.txt, the search's index over DATA is let
// go: the editor's text takes its place in memory, and the next activation makes
// it again (the editor's Sort or Save would make it useless anyway).
void releaseSearch(Conversation& c);

// Saves DATA as memory.txt. When another program changed memory.txt meanwhile,
// its content is kept, the learning is added to it and the data files are then
// read again as an activation reads them. Throws FileError, leaving the file as it
// was, when the save fails or when memory.txt could not be read at the last
// activation. A deferred save only appends what was learnt and leaves the flush
// to disk to a few seconds later.
void saveMemory(Conversation& c,
                RecordList::Durability durability = RecordList::Durability::Flushed);

// Clears THERESULTS and returns the input box text
// lower-cased (A-Z), trimmed, replaced, double-space collapsed once and padded.
std::string normaliseInput(Conversation& c, std::string_view inputBoxText);

// A "show me"/"can i see" request: strips the request words, pumps messages,
// trims, and shows <name>.jpg from the data directory when it exists.
// Returns INPUT unchanged when it is no request.
std::string handlePictureRequest(std::string INPUT, TurnHost& host);

// Scores DATA against INPUT and collects the best records of the loaded range
// into THERESULTS with their trace lines, exactly as scoring every record afresh
// would, but through the score index. Appends one space to INPUT.
void scoreAndCollect(Conversation& c, std::string& INPUT, TurnHost& host);

// Draws a candidate, applies its picture and subject markers, shows the reply and
// leaves its plain form in MYRESULT. Returns the shown form.
std::string composeReply(Conversation& c, TurnHost& host);

struct TurnOutcome {
    std::string shown;   // what the message box shows
    std::string learnt;  // the record appended to DATA
    std::string logLine; // the line for log.txt (without CR LF)
};

// Learns, logs (a failing append is reported, the turn goes on), pumps, speaks.
TurnOutcome completeTurn(Conversation& c, std::string INPUT, std::string_view inputBoxText,
                         std::string shown, TurnHost& host);

// One whole Enter turn: all the stages above in order.
TurnOutcome runTurn(Conversation& c, std::string_view inputBoxText, TurnHost& host);

// A random "motivation" message in its shown form; nullopt when no record qualifies.
std::optional<std::string> drawRandomMessage(const Conversation& c, TurnHost& host);

// The greeting by the hour of the local time (0-23).
std::string greetingForHour(int hour);

} // namespace ilvea
