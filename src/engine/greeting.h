#pragma once
#include <string>

namespace ilvea {

// The greeting by the hour of the local time (0-23).
std::string greetingForHour(int hour);

} // namespace ilvea
