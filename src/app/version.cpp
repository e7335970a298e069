#include "app/version.h"

#include "speech/speaker.h"
#include "windows/program_version.h"

#include <QtGlobal>

namespace ilvea {

std::string versionReport() {
    return std::string("Ilvea ") + programVersion() + "\nQt " + qVersion() + "\nespeak-ng " +
           espeakVersion() + "\n";
}

} // namespace ilvea
