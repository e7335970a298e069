#include "windows/program_version.h"

namespace ilvea {

const char* programVersion() {
    // Set from the CMake project's version for this file alone.
    return ILVEA_VERSION;
}

} // namespace ilvea
