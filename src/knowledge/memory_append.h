#pragma once
// The one way records are added to memory.txt from outside a conversation.

#include <filesystem>
#include <string>
#include <vector>

namespace ilvea {

// Appends `records`, one line each, at the end of the memory file at `path` (it
// must exist), in the line-break form the file already uses, and makes them
// durable before returning. A crash part-way leaves each record all in or all out
// (the append journal). Throws FileError naming the path, the file unchanged.
void appendRecordsToMemory(const std::filesystem::path& path,
                           const std::vector<std::string>& records);

} // namespace ilvea
