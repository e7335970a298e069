#pragma once
// Which voice speaks for Ilvea. First the desktop's speech service,
// speech-dispatcher, with the user's default module, voice and rate; where it
// is missing, does not answer, has no working output module or gets no text
// to its end, espeak-ng directly; where that has no audio output either,
// silence. ILVEA_VOICE names a voice or module of the one chosen.
//
//   speech-dispatcher --(missing, no answer, no module, no end)--> espeak-ng
//   espeak-ng --(no voice data, no audio output)--> silent

#include "speech/dispatcher_connection.h"
#include "speech/speaker.h"
#include "speech/voice_choice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ilvea {

struct SpeechChoice {
    enum class BackEnd { Dispatcher, Espeak, Silent };
    BackEnd backEnd = BackEnd::Silent;
    // Never null: a silent speaker where nothing can speak.
    std::unique_ptr<Speaker> speaker;
    // One line on what speaks, for --speech-info.
    std::string description;
    // What the user should hear about once: no speech at all, an unknown
    // ILVEA_VOICE. Each is one sentence.
    std::vector<std::string> notices;
};

// The ways to speak the choice can try; tests script them.
struct SpeechBackEnds {
    // Null with the reason when speech-dispatcher cannot be reached.
    std::function<std::unique_ptr<DispatcherConnection>(std::string& why)> connectDispatcher;
    // Throws std::runtime_error with the reason when espeak-ng cannot speak.
    std::function<std::unique_ptr<Speaker>(const std::vector<std::string>& voices,
                                           std::string& voiceTaken)>
        openEspeak;
};

SpeechChoice chooseSpeech(const SpeechBackEnds& backEnds, const Environment& environment);

// The real back ends and the process environment.
SpeechChoice openDesktopSpeech();

} // namespace ilvea
