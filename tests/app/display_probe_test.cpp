#include "app/display_probe.h"
#include "app/platform_choice.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace ilvea {
namespace {

// No X server listens on this display number here.
constexpr const char* kNoServer = ":9731";

TEST(DisplayProbe, ADisplayWithoutServerDoesNotAnswer) {
    EXPECT_FALSE(xServerAnswers(kNoServer));
}

TEST(PlatformChoice, GoesToAPlatformThatWorksOrToTheConsole) {
    using Variables = std::map<std::string, std::string>;
    const std::string console = ", chatting in the terminal instead";
    const std::string noWaylandPlugin =
        "the Qt Wayland platform plugin is not installed (package qt6-wayland)";
    const struct {
        Variables environment;
        // Platform plugins installed; live X servers ":0"; live Wayland sockets "/run/wl-0".
        std::set<std::string> plugins;
        bool window;
        std::string platform;
        std::string notice;
    } cases[] = {
        {{}, {"xcb"}, false, "", "no display found" + console},
        {{{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         {"xcb"},
         false,
         "",
         "no display found" + console},
        {{{"DISPLAY", ":0"}}, {"xcb"}, true, "", ""},
        {{{"DISPLAY", kNoServer}},
         {"xcb"},
         false,
         "",
         "the display \":9731\" does not answer" + console},
        {{{"DISPLAY", kNoServer}, {"QT_QPA_PLATFORM", "xcb"}},
         {"xcb"},
         false,
         "",
         "the display \":9731\" does not answer" + console},
        {{{"DISPLAY", kNoServer}, {"QT_QPA_PLATFORM", "offscreen"}},
         {"xcb", "offscreen"},
         true,
         "",
         ""},
        {{{"QT_QPA_PLATFORM", "vnc"}},
         {"xcb"},
         false,
         "",
         "the Qt platform plugin \"vnc\" is not installed, no display found" + console},
        // A Wayland session without Qt's Wayland plugin: XWayland, as Qt itself would.
        {{{"XDG_SESSION_TYPE", "wayland"},
          {"WAYLAND_DISPLAY", "wl-0"},
          {"XDG_RUNTIME_DIR", "/run"},
          {"DISPLAY", ":0"}},
         {"xcb"},
         true,
         "xcb",
         ""},
        // ... and without XWayland: the console, saying why.
        {{{"XDG_SESSION_TYPE", "wayland"},
          {"WAYLAND_DISPLAY", "wl-0"},
          {"XDG_RUNTIME_DIR", "/run"}},
         {"xcb"},
         false,
         "",
         noWaylandPlugin + ", no display found" + console},
        // With the plugin the session's own compositor is used.
        {{{"XDG_SESSION_TYPE", "wayland"},
          {"WAYLAND_DISPLAY", "wl-0"},
          {"XDG_RUNTIME_DIR", "/run"},
          {"DISPLAY", ":0"}},
         {"xcb", "wayland"},
         true,
         "",
         ""},
        // Asked for by name: said when it cannot be had.
        {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}},
         {"xcb"},
         true,
         "xcb",
         noWaylandPlugin + ", using \"xcb\" instead"},
        {{{"QT_QPA_PLATFORM", "wayland"},
          {"WAYLAND_DISPLAY", "wl-1"},
          {"XDG_RUNTIME_DIR", "/run"},
          {"DISPLAY", ":0"}},
         {"xcb", "wayland"},
         true,
         "xcb",
         "the Wayland display \"wl-1\" does not answer, using \"xcb\" instead"},
        {{{"QT_QPA_PLATFORM", "wayland"}},
         {"xcb"},
         false,
         "",
         noWaylandPlugin + ", no display found" + console},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}},
         {"xcb"},
         true,
         "xcb",
         noWaylandPlugin + ", using \"xcb\" instead"},
        {{{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":0"}}, {"xcb"}, true, "", ""},
        // An X session whose X server is gone, with a compositor that works.
        {{{"DISPLAY", kNoServer}, {"WAYLAND_DISPLAY", "/run/wl-0"}},
         {"xcb", "wayland"},
         true,
         "wayland",
         ""},
    };
    for (const auto& c : cases) {
        const PlatformProbes probes{
            .environment = [&](const char* name) -> const char* {
                const auto it = c.environment.find(name);
                return it == c.environment.end() ? nullptr : it->second.c_str();
            },
            .pluginInstalled =
                [&](std::string_view name) { return c.plugins.count(std::string(name)) > 0; },
            .xServerAnswers = [](const char* display) { return std::string(display) == ":0"; },
            .waylandAnswers = [](const std::string& socket) { return socket == "/run/wl-0"; },
        };
        std::string label;
        for (const auto& [name, value] : c.environment)
            label += name + "=" + value + " ";
        SCOPED_TRACE(label);
        const PlatformChoice choice = choosePlatform(probes);
        EXPECT_EQ(choice.window, c.window);
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(choice.notice, c.notice);
    }
}

TEST(PlatformChoice, FindsTheInstalledPlatformPlugins) {
    const PlatformProbes probes = systemPlatformProbes();
    // Both come with the toolkit's own package.
    EXPECT_TRUE(probes.pluginInstalled("xcb"));
    EXPECT_TRUE(probes.pluginInstalled("offscreen"));
    EXPECT_FALSE(probes.pluginInstalled("no-such-platform"));
}

} // namespace
} // namespace ilvea
