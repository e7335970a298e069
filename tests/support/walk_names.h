#pragma once
// The searcher's walks by name, in test names and in failure messages.

#include "search/searcher.h"

#include <ostream>
#include <string>

namespace ilvea {

inline std::string nameOf(Searcher::Walk walk) {
    switch (walk) {
    case Searcher::Walk::Automatic:
        return "Automatic";
    case Searcher::Walk::Scan:
        return "Scan";
    case Searcher::Walk::Hashes:
        return "Hashes";
    }
    return "Unknown";
}

inline void PrintTo(Searcher::Walk walk, std::ostream* out) {
    *out << nameOf(walk);
}

} // namespace ilvea
