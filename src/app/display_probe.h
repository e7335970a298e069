#pragma once
// Whether the window can really open: a DISPLAY that names no running X server
// (an ssh session without forwarding, sudo) would make the toolkit abort.

#include <functional>

namespace ilvea {

// Whether the X server named by `display` accepts a connection. True when that
// cannot be told (no X client library), so that the toolkit decides.
bool xServerAnswers(const char* display);

// Whether the window would go to an X server that does not answer: DISPLAY is
// set, nothing chooses another platform, and the server cannot be reached.
// `environment` returns a variable's value, or null when it is not set.
bool displayIsDead(const std::function<const char*(const char*)>& environment);

} // namespace ilvea
