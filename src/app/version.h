#pragma once
#include <iosfwd>
#include <string>

namespace ilvea {

// What --version prints: Ilvea's version and those of Qt, espeak-ng and
// libspeechd, one a line.
std::string versionReport();

// What --speech-info prints: one line on the back end and voice that would
// speak. The choice's notices (an unknown ILVEA_VOICE) go to `notices`.
std::string speechInfoReport(std::ostream& notices);

} // namespace ilvea
