#pragma once

namespace ilvea {

// The project's version, "1.54": the window caption and --version show it.
const char* programVersion();

} // namespace ilvea
