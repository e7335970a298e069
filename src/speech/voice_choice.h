#pragma once
// Which espeak-ng voice speaks: the one of the user's language, so that a
// German desktop hears German, unless ILVEA_VOICE names another.

#include <functional>
#include <string>
#include <vector>

namespace ilvea {

// The voice names to try, best first: ILVEA_VOICE when set; else from the first
// of LC_ALL, LC_MESSAGES and LANG that is set, its language with the country
// ("pt_BR.UTF-8" gives "pt-br", then "pt"); always ending with English.
// `environment` returns a variable's value, or null when it is not set.
std::vector<std::string> voicesToTry(const std::function<const char*(const char*)>& environment);

} // namespace ilvea
