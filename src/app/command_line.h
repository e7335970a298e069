#pragma once
// The program's few options: the window (none), the console mode, help and version.

#include <functional>
#include <string>
#include <vector>

namespace ilvea {

struct CommandLine {
    enum class Mode { Window, Console, Help, Version, Invalid };
    Mode mode = Mode::Window;
    bool trace = false;
    bool mute = false;
    // Started from the desktop menu: run in the user's data directory.
    bool desktop = false;
    // Why the arguments were refused (Mode::Invalid).
    std::string error;
};

// The arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

// Whether a window can be opened: a display is named or a platform is chosen.
// `environment` returns a variable's value, or null when it is not set.
bool displayAvailable(const std::function<const char*(const char*)>& environment);

} // namespace ilvea
