#pragma once
// A start from the desktop menu has no meaningful working directory, so Ilvea
// keeps her data in the user's data home and fills it from the installed
// sample data the first time.

#include <filesystem>

namespace ilvea {

// ${XDG_DATA_HOME}/ilvea; $HOME/.local/share/ilvea when XDG_DATA_HOME is unset,
// empty or not absolute (the XDG base directory rules).
std::filesystem::path userDataDirectory();

// The sample data installed with the program: <prefix>/share/ilvea for a
// program at <prefix>/bin/ilvea. `executable` defaults to this process's own.
std::filesystem::path installedSampleDirectory(std::filesystem::path executable = {});

// First use: when `dataDir` is missing or empty, creates it (parents included)
// and copies every regular file of `sampleDir` into it; each copy is written
// atomically, and a file already there is never replaced. A directory that
// already holds anything is left exactly as it is. Returns the number of files
// copied. Throws FileError naming the path that failed; a missing `sampleDir`
// is such a failure (the data directory has been created by then).
int fillDataDirectoryOnFirstUse(const std::filesystem::path& dataDir,
                                const std::filesystem::path& sampleDir);

} // namespace ilvea
