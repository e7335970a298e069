#include "app/command_line.h"

namespace ilvea {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool console = false;
    bool help = false;
    bool version = false;
    for (const std::string& argument : arguments) {
        if (argument == "--console") {
            console = true;
        } else if (argument == "--trace") {
            result.trace = true;
        } else if (argument == "--mute") {
            result.mute = true;
        } else if (argument == "--desktop") {
            result.desktop = true;
        } else if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else {
            result.mode = CommandLine::Mode::Invalid;
            result.error =
                (argument.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                argument + "'";
            return result;
        }
    }
    if (help)
        result.mode = CommandLine::Mode::Help;
    else if (version)
        result.mode = CommandLine::Mode::Version;
    else if (console)
        result.mode = CommandLine::Mode::Console;
    else if (result.trace || result.mute) {
        result.mode = CommandLine::Mode::Invalid;
        result.error = std::string(result.trace ? "--trace" : "--mute") + " needs --console";
    }
    return result;
}

std::string usageText() {
    return "Usage: ilvea [--desktop] [--console [--trace] [--mute]]\n"
           "       ilvea --help | --version\n"
           "\n"
           "Ilvea, a chat companion. The data files (memory.txt, replacements.txt,\n"
           "log.txt, help.txt and the pictures) are those of the current directory.\n"
           "Without options Ilvea opens her window; without a display she chats in\n"
           "the terminal.\n"
           "\n"
           "  --desktop  run in the user's data directory ($XDG_DATA_HOME/ilvea, by\n"
           "             default ~/.local/share/ilvea); sample files it lacks are\n"
           "             copied from the installed sample data, none is replaced;\n"
           "             the desktop menu starts Ilvea so\n"
           "  --console  chat in the terminal: each line read is one message, each\n"
           "             reply is printed as one line; end of input says good bye\n"
           "  --trace    with --console: write the debug trace to standard error\n"
           "  --mute     with --console: do not speak\n"
           "  --help     show this help and exit\n"
           "  --version  show the versions of Ilvea, Qt and espeak-ng and exit\n";
}

bool displayAvailable(const std::function<const char*(const char*)>& environment) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = environment(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace ilvea
