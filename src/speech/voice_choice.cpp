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

bool sameName(std::string_view a, std::string_view b) {
    return lowered(a) == lowered(b);
}

// "pt-br" gives "pt".
std::string_view primaryLanguage(std::string_view language) {
    return language.substr(0, language.find_first_of("-_"));
}

} // namespace

std::string localeLanguage(const Environment& environment) {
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
        if (!plain)
            return {};
        if (locale.size() > language.size())
            return lowered(language) + "-" + lowered(locale.substr(language.size() + 1));
        return lowered(language);
    }
    return {};
}

std::string requestedVoice(const Environment& environment) {
    const char* chosen = environment("ILVEA_VOICE");
    return chosen ? std::string(chosen) : std::string();
}

std::vector<std::string> voicesToTry(const Environment& environment) {
    std::vector<std::string> voices;
    if (std::string chosen = requestedVoice(environment); !chosen.empty())
        voices.push_back(std::move(chosen));
    if (const std::string language = localeLanguage(environment); !language.empty()) {
        voices.push_back(language);
        voices.emplace_back(primaryLanguage(language));
    }
    voices.emplace_back(kEnglish);
    voices.erase(std::unique(voices.begin(), voices.end()), voices.end());
    return voices;
}

DispatcherVoice
chooseDispatcherVoice(const std::string& requested, const std::string& locale,
                      const std::string& defaultLanguage, const std::vector<std::string>& modules,
                      const std::function<std::vector<std::string>()>& voicesOfModule) {
    DispatcherVoice choice;
    // The user's default voice stays when it already speaks the locale's language.
    if (!locale.empty() && !sameName(primaryLanguage(locale), primaryLanguage(defaultLanguage)))
        choice.language = locale;
    if (requested.empty())
        return choice;
    for (const std::string& module : modules)
        if (sameName(module, requested)) {
            choice.module = module;
            return choice;
        }
    for (const std::string& voice : voicesOfModule())
        if (sameName(voice, requested)) {
            choice.voice = voice;
            return choice;
        }
    choice.unknown = true;
    return choice;
}

} // namespace ilvea
