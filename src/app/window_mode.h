#pragma once

#include <string>

namespace ilvea {

// Opens the main window and runs the event loop; returns the exit code.
int runWindow(int& argc, char** argv);

// Shows why the program cannot start in a message box; returns exit code 1.
int refuseInWindow(int& argc, char** argv, const std::string& message);

} // namespace ilvea
