#include "speech/voice_choice.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace ilvea {
namespace {

TEST(VoiceChoice, FollowsTheUsersLanguageUnlessIlveaVoiceSaysOtherwise) {
    using Env = std::map<std::string, std::string>;
    const struct {
        Env environment;
        std::vector<std::string> voices;
    } cases[] = {
        {{}, {"en"}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de-de", "de", "en"}},
        {{{"LANG", "fr_FR@euro"}}, {"fr-fr", "fr", "en"}},
        {{{"LANG", "pt_BR.UTF-8"}}, {"pt-br", "pt", "en"}},
        {{{"LANG", "en_US.UTF-8"}}, {"en-us", "en"}},
        {{{"LANG", "C.UTF-8"}}, {"en"}},
        {{{"LANG", "POSIX"}}, {"en"}},
        {{{"LANG", "es"}}, {"es", "en"}},
        // LC_ALL before LC_MESSAGES before LANG; an empty one does not count.
        {{{"LC_ALL", "it_IT.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}},
         {"it-it", "it", "en"}},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"de-de", "de", "en"}},
        {{{"ILVEA_VOICE", "en-gb-scotland"}, {"LANG", "de_DE.UTF-8"}},
         {"en-gb-scotland", "de-de", "de", "en"}},
    };
    for (const auto& c : cases) {
        const auto environment = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(voicesToTry(environment), c.voices)
            << (c.environment.empty() ? "(nothing set)" : c.environment.begin()->second);
    }
}

} // namespace
} // namespace ilvea
