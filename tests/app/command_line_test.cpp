#include "app/command_line.h"

#include <gtest/gtest.h>
#include <map>

namespace ilvea {
namespace {

using Mode = CommandLine::Mode;

struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    bool trace;
    bool mute;
    std::string error;
    bool desktop = false;
};

TEST(CommandLine, ModesFlagsAndRefusals) {
    const std::vector<Case> cases = {
        {{}, Mode::Window, false, false, ""},
        {{"--console"}, Mode::Console, false, false, ""},
        {{"--console", "--trace"}, Mode::Console, true, false, ""},
        {{"--mute", "--console"}, Mode::Console, false, true, ""},
        {{"--console", "--trace", "--mute"}, Mode::Console, true, true, ""},
        {{"--help"}, Mode::Help, false, false, ""},
        {{"--console", "--help"}, Mode::Help, false, false, ""},
        {{"--version"}, Mode::Version, false, false, ""},
        {{"--verbose"}, Mode::Invalid, false, false, "unknown option '--verbose'"},
        {{"--console", "-x"}, Mode::Invalid, false, false, "unknown option '-x'"},
        {{"--help", "--nope"}, Mode::Invalid, false, false, "unknown option '--nope'"},
        {{"memory.txt"}, Mode::Invalid, false, false, "unexpected argument 'memory.txt'"},
        {{"--trace"}, Mode::Invalid, true, false, "--trace needs --console"},
        {{"--mute"}, Mode::Invalid, false, true, "--mute needs --console"},
        {{"--desktop"}, Mode::Window, false, false, "", true},
        {{"--desktop", "--console", "--mute"}, Mode::Console, false, true, "", true},
        {{"--desktop", "--trace"}, Mode::Invalid, true, false, "--trace needs --console", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.trace, c.trace);
        EXPECT_EQ(parsed.mute, c.mute);
        EXPECT_EQ(parsed.desktop, c.desktop);
    }
}

TEST(CommandLine, DisplayIsThereWhenAnyOfItsVariablesIsSet) {
    const std::vector<std::pair<std::map<std::string, std::string>, bool>> cases = {
        {{}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
        {{{"DISPLAY", ":0"}}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{{"HOME", "/root"}}, false},
    };
    for (const auto& [variables, expected] : cases) {
        // Named again: clang before 16 cannot capture a structured binding.
        const auto environment = [&set = variables](const char* name) -> const char* {
            const auto found = set.find(name);
            return found == set.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(displayAvailable(environment), expected) << variables.size();
    }
}

} // namespace
} // namespace ilvea
