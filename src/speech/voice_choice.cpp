#include "speech/voice_choice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ilvea {

namespace {

constexpr const char* kEnglish = "en";

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

std::vector<std::string> voicesToTry(const std::function<const char*(const char*)>& environment) {
    std::vector<std::string> voices;
    if (const char* chosen = environment("ILVEA_VOICE"); chosen && *chosen)
        voices.emplace_back(chosen);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = environment(name);
        if (!value || !*value)
            continue;
        // language[_COUNTRY][.codeset][@modifier]
        std::string_view locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        const std::string_view language = locale.substr(0, locale.find('_'));
        const bool plain = !language.empty() && language != "C" && language != "POSIX" &&
                           std::all_of(language.begin(), language.end(),
                                       [](unsigned char c) { return std::isalpha(c) != 0; });
        if (plain) {
            if (locale.size() > language.size())
                voices.push_back(lowered(language) + "-" +
                                 lowered(locale.substr(language.size() + 1)));
            voices.push_back(lowered(language));
        }
        break; // the first one set decides, as for messages
    }
    voices.emplace_back(kEnglish);
    voices.erase(std::unique(voices.begin(), voices.end()), voices.end());
    return voices;
}

} // namespace ilvea
