#include "app/version.h"

#include "speech/dispatcher_connection.h"
#include "speech/espeak_speaker.h"
#include "speech/speech_choice.h"
#include "windows/program_version.h"

#include <QtGlobal>
#include <ostream>

namespace ilvea {

std::string versionReport() {
    return std::string("Ilvea ") + programVersion() + "\nQt " + qVersion() + "\nespeak-ng " +
           espeakVersion() + "\nlibspeechd " + dispatcherVersion() + "\n";
}

std::string speechInfoReport(std::ostream& notices) {
    const SpeechChoice speech = openDesktopSpeech();
    for (const std::string& notice : speech.notices)
        notices << "ilvea: " << notice << '\n';
    return "Speech: " + speech.description + "\n";
}

} // namespace ilvea
