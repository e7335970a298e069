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

// Fills the data directory from the sample data: creates it (parents included)
// when missing and copies every regular file of `sampleDir` that it lacks. Each
// copy is written atomically, and a file already there is never replaced, so a
// fill that was interrupted (a full disk, a crash) is completed by the next
// start. Returns the number of files copied. Throws FileError naming the path
// that failed; a missing `sampleDir` is such a failure (the data directory has
// been created by then).
int copyMissingSampleFiles(const std::filesystem::path& dataDir,
                           const std::filesystem::path& sampleDir);

} // namespace ilvea
