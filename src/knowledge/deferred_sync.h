#pragma once
// Learnt lines are appended to memory.txt at once but made durable a little
// later: a flush to disk per turn would slow a long session down for nothing
// that a crash of the program could lose (the system keeps written data).

#include <filesystem>

namespace ilvea {

// How long appended bytes may wait for their flush to disk.
inline constexpr int kDeferredSyncSeconds = 2;

// Flushes `path` to disk within kDeferredSyncSeconds, from a helper thread. A
// file that is gone by then is skipped. Pending flushes are done at exit.
void syncSoon(const std::filesystem::path& path);

} // namespace ilvea
