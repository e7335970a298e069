#include "app/display_probe.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace ilvea {
namespace {

// No X server listens on this display number here.
constexpr const char* kNoServer = ":9731";

TEST(DisplayProbe, OnlyADisplayThatWouldBeUsedAndDoesNotAnswerIsDead) {
    const struct {
        std::map<std::string, std::string> environment;
        bool dead;
    } cases[] = {
        {{}, false},
        {{{"DISPLAY", ""}}, false},
        {{{"DISPLAY", kNoServer}}, true},
        {{{"DISPLAY", kNoServer}, {"QT_QPA_PLATFORM", "xcb"}}, true},
        {{{"DISPLAY", kNoServer}, {"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{{"DISPLAY", kNoServer}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
    };
    for (const auto& c : cases) {
        const auto environment = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(displayIsDead(environment), c.dead)
            << (c.environment.count("DISPLAY") ? c.environment.at("DISPLAY") : "(no DISPLAY)");
    }
    EXPECT_FALSE(xServerAnswers(kNoServer));
}

} // namespace
} // namespace ilvea
