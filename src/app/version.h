#pragma once

namespace ilvea {

// "1.54": the version the window caption and --version show.
const char* programVersion();

} // namespace ilvea
