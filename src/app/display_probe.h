#pragma once
// Whether the window can really open: a DISPLAY that names no running X server
// (an ssh session without forwarding, sudo) would make the toolkit abort.

namespace ilvea {

// Whether the X server named by `display` accepts a connection. True when that
// cannot be told (no X client library), so that the toolkit decides.
bool xServerAnswers(const char* display);

} // namespace ilvea
