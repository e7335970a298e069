#pragma once
// The data directory is the process's current working directory, read afresh
// at each use; every data file lies directly inside it.

#include <filesystem>
#include <string>
#include <string_view>

namespace ilvea {

inline constexpr std::string_view kMemoryFile = "memory.txt";
inline constexpr std::string_view kReplacementsFile = "replacements.txt";
inline constexpr std::string_view kLogFile = "log.txt";
inline constexpr std::string_view kHelpFile = "help.txt";
inline constexpr std::string_view kStartupPicture = "ilvea0.jpg";
// The score index of memory.txt kept between runs; only a cache.
// Where versions before 1.55 kept an index of memory.txt; removed at start.
inline constexpr std::string_view kRetiredIndexFile = "memory.index";

std::filesystem::path dataDirectory();
std::filesystem::path dataFile(std::string_view name);

// A picture name that comes from a conversation (a request or a p= marker):
// it must stay inside the data directory. Returns an empty path for a name
// that is absolute, holds a path separator or a ".." component, or has no
// regular file behind it.
std::filesystem::path conversationPicture(std::string_view fileName);

// Creates log.txt empty when it is missing; an existing log is left alone.
void createLogIfMissing();
// Appends one line and CR LF to log.txt (created when missing) and flushes it.
// Throws FileError naming the path.
void appendLogLine(std::string_view line);

} // namespace ilvea
