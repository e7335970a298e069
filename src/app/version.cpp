#include "app/version.h"

namespace ilvea {

const char* programVersion() { return ILVEA_VERSION; }

} // namespace ilvea
