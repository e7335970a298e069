#pragma once
// The main window's activation: reading the data files into the conversation,
// and handing the search's memory back while the memory editor holds the file.

#include "engine/conversation.h"

namespace ilvea {

// The main window's activation, data part: rebuilds DATA and the replacement
// lists from the data files, clears SUBJECTS, seeds memory.txt when missing,
// sets NUMOFLINES. Throws FileError; what the completed steps did stays.
void reloadFromDataFiles(Conversation& c);

// Reads replacements.txt, when there is one, into the replacement lists.
// Throws FileError.
void loadReplacementPairs(Conversation& c);

// Takes `loaded`, read from memory.txt (`loadedFile`) on another thread, as DATA
// when the file still holds exactly those lines: the reload that follows (the
// first activation, or the one after a save merged another writer's lines)
// then keeps it instead of reading the file again. Returns the lines DATA held
// before (none when it was kept), for the caller to let go of where it likes:
// a large memory takes a while to give back.
RecordList adoptMemoryReadAside(Conversation& c, RecordList&& loaded, RecordFile&& loadedFile);

// While the memory editor has memory.txt, the search's index over DATA is let
// go: the editor's text takes its place in memory, and the next activation makes
// it again (the editor's Sort or Save would make it useless anyway).
void releaseSearch(Conversation& c);
// Whether a turn would start at once rather than wait for the search's index
// of DATA, which is being made aside meanwhile.
bool searchReady(Conversation& c);

} // namespace ilvea
