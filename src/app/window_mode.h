#pragma once

#include <filesystem>
#include <string>

namespace ilvea {

// Opens the main window and runs the event loop; returns the exit code. A
// second start on `dataDir` meanwhile brings this window to the front.
int runWindow(int& argc, char** argv, const std::filesystem::path& dataDir);

// Another Ilvea holds `dataDir`: asks her window to come to the front and
// returns 0 once it has; when no window answers (a console session holds the
// folder, or she hangs) shows `message` about `dataDir` in a message box and
// returns 1.
int showRunningWindow(int& argc, char** argv, const std::filesystem::path& dataDir,
                      const std::string& message);

} // namespace ilvea
