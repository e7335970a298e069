#include "engine/save_memory.h"

#include "engine/activation.h"
#include "knowledge/data_files.h"
#include "knowledge/file_error.h"

#include <filesystem>

namespace ilvea {

void saveMemory(Conversation& c, RecordFile::Durability durability) {
    const std::filesystem::path memory = dataFile(kMemoryFile);
    if (c.memoryUnread)
        throw FileError(memory, "Not saved, so that the lines it holds are kept: the memory "
                                "could not be read when it was last loaded");
    if (c.memoryFile.save(memory, c.DATA, durability) != RecordFile::SaveOutcome::Merged)
        return;
    if (c.reloadMergedLater)
        c.memoryReloadDue = true;
    else
        reloadFromDataFiles(c);
}

} // namespace ilvea
