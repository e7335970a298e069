#pragma once
// Which window system the window goes to, decided before the toolkit starts:
// the toolkit aborts the program when the platform it was told to use has no
// plugin or no server (a Wayland session without Qt's Wayland plugin, a DISPLAY
// that names no X server). Ilvea goes to another one that works (X11 through
// XWayland), or to the console mode.

#include <functional>
#include <string>
#include <string_view>

namespace ilvea {

struct PlatformProbes {
    // A variable's value, or null when it is not set.
    std::function<const char*(const char*)> environment;
    // Whether a platform plugin of this name ("xcb", "wayland") is installed.
    std::function<bool(std::string_view)> pluginInstalled;
    // Whether the X server of this DISPLAY accepts a connection.
    std::function<bool(const char*)> xServerAnswers;
    // Whether the Wayland compositor of this socket path accepts a connection.
    std::function<bool(const std::string&)> waylandAnswers;
};

struct PlatformChoice {
    // False: no window can open; chat in the terminal.
    bool window = false;
    // Not empty: the platform the toolkit must be told to use (QT_QPA_PLATFORM).
    std::string platform;
    // Not empty: one line for standard error, saying what was chosen and why.
    std::string notice;
};

PlatformChoice choosePlatform(const PlatformProbes& probes);

// The probes of this machine.
PlatformProbes systemPlatformProbes();

} // namespace ilvea
