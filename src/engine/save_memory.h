#pragma once
#include "engine/conversation.h"

namespace ilvea {

// Saves DATA as memory.txt. When another program changed memory.txt meanwhile,
// its content is kept, the learning is added to it and the data files are then
// read again as an activation reads them (or, with reloadMergedLater, marked due
// to be). Throws FileError, leaving the file as it
// was, when the save fails or when memory.txt could not be read at the last
// activation. A deferred save only appends what was learnt and leaves the flush
// to disk to a few seconds later.
void saveMemory(Conversation& c,
                RecordFile::Durability durability = RecordFile::Durability::Flushed);

} // namespace ilvea
