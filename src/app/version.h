#pragma once
#include <string>

namespace ilvea {

// What --version prints: Ilvea's version and those of Qt and espeak-ng, one a line.
std::string versionReport();

} // namespace ilvea
