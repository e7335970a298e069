#pragma once
// Which voice speaks: one of the user's language, so that a German desktop
// hears German, unless ILVEA_VOICE names another.

#include <functional>
#include <string>
#include <vector>

namespace ilvea {

// `environment` returns a variable's value, or null when it is not set.
using Environment = std::function<const char*(const char*)>;

// The user's language from the first of LC_ALL, LC_MESSAGES and LANG that is
// set, lower case, with the country when it names one ("pt_BR.UTF-8" gives
// "pt-br"); empty when that is C, POSIX or unset.
std::string localeLanguage(const Environment& environment);

// ILVEA_VOICE, or empty.
std::string requestedVoice(const Environment& environment);

// The espeak-ng voice names to try, best first: ILVEA_VOICE when set; else the
// user's language with the country, then without ("pt-br", "pt"); always
// ending with English.
std::vector<std::string> voicesToTry(const Environment& environment);

// How speech-dispatcher is to be set up for the user's choices.
struct DispatcherVoice {
    // The language to switch to, or empty to keep the user's default: a
    // language is set only when the locale's differs from the default's.
    std::string language;
    // What ILVEA_VOICE named, if anything: a module to switch to, or a voice of
    // the current module. Both empty when it named neither (see `unknown`) or
    // was not set.
    std::string module;
    std::string voice;
    // ILVEA_VOICE was set but names neither a module nor a voice.
    bool unknown = false;
};

// `requested` is ILVEA_VOICE (may be empty); `voicesOfModule` is asked only
// when `requested` is not a module's name. Names compare without regard to case.
DispatcherVoice
chooseDispatcherVoice(const std::string& requested, const std::string& locale,
                      const std::string& defaultLanguage, const std::vector<std::string>& modules,
                      const std::function<std::vector<std::string>()>& voicesOfModule);

} // namespace ilvea
