#pragma once
#include <string>

namespace ilvea {

// "1.54": the version the window caption and --version show.
const char* programVersion();

// What --version prints: Ilvea's version and those of Qt and espeak-ng, one a line.
std::string versionReport();

} // namespace ilvea
