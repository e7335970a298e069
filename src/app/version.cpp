#include "app/version.h"

#include "speech/speaker.h"

#include <QtGlobal>

namespace ilvea {

const char* programVersion() {
    return ILVEA_VERSION;
}

std::string versionReport() {
    return std::string("Ilvea ") + programVersion() + "\nQt " + qVersion() + "\nespeak-ng " +
           espeakVersion() + "\n";
}

} // namespace ilvea
