#pragma once
// The program's few options: the window (none), the console mode, help and version,
// what speaks, import into and export from the memory.

#include <string>
#include <vector>

namespace ilvea {

struct CommandLine {
    enum class Mode { Window, Console, Help, Version, SpeechInfo, Import, Export, Invalid };
    Mode mode = Mode::Window;
    bool trace = false;
    bool mute = false;
    // Started from the desktop menu: run in the user's data directory.
    bool desktop = false;
    // --import FILE... / --export FILE, --format NAME, --dry-run.
    std::vector<std::string> importFiles;
    std::string exportFile;
    std::string format;
    bool dryRun = false;
    // Why the arguments were refused (Mode::Invalid).
    std::string error;
};

// The arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

} // namespace ilvea
