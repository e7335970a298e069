/*
 * Picks the back end that speaks: speech-dispatcher when it proves usable, otherwise espeak-ng,
 * otherwise a silent speaker. chooseSpeech receives the functions that open the back ends and the
 * environment lookup as arguments, so the choice can be made with other ones in their place. The
 * reason for passing over speech-dispatcher is carried into the description of the fallback.
 * openDesktopSpeech supplies the real functions.
 */
#include "speech/speech_choice.h"

#include "speech/dispatcher_speaker.h"
#include "speech/espeak_speaker.h"

#include <cstdlib>
#include <exception>

namespace ilvea {
namespace {

// The errors of the espeak-ng speaker open with the same words, which lets chooseSpeech take them
// off again.
constexpr const char* kNoSpeech = "Speech is not available: ";

bool isWorkingModule(const std::string& module) {
    // The dummy module only plays a recording that says nothing works.
    return !module.empty() && module != "dummy";
}

// Null, with the reason in `why`, when speech-dispatcher cannot speak.
std::unique_ptr<DispatcherConnection> openDispatcher(const SpeechBackEnds& backEnds,
                                                     std::string& why) {
    std::unique_ptr<DispatcherConnection> connection = backEnds.connectDispatcher(why);
    if (!connection)
        return nullptr;
    // One usable module is enough: "dummy" and "espeak-ng" together pass, "dummy" alone or an
    // empty list does not.
    bool working = false;
    for (const std::string& module : connection->outputModules())
        working = working || isWorkingModule(module);
    if (!working) {
        why = "it has no working output module";
        return nullptr;
    }
    // Asked last because it may wait for more than a second. Returning null also destroys the
    // connection.
    if (!connection->endsSpeech()) {
        why = "it does not get speech to its end (no audio output?)";
        return nullptr;
    }
    return connection;
}

// Module and language are read back from the connection, so this must run after the settings are
// made and before the connection is moved into the speaker.
std::string describedDispatcher(DispatcherConnection& connection, const DispatcherVoice& voice) {
    std::string text = "speech-dispatcher, output module " + connection.outputModule();
    text += voice.voice.empty() ? ", the module's default voice" : ", voice " + voice.voice;
    text += ", language " + connection.language();
    return text;
}

} // namespace

SpeechChoice chooseSpeech(const SpeechBackEnds& backEnds, const Environment& environment) {
    SpeechChoice choice;
    const std::string requested = requestedVoice(environment);

    std::string dispatcherWhy;
    if (std::unique_ptr<DispatcherConnection> connection =
            openDispatcher(backEnds, dispatcherWhy)) {
        const std::vector<std::string> modules = connection->outputModules();
        // The voices are passed as a function, so that the possibly very long list is fetched only
        // if it is asked for.
        const DispatcherVoice voice =
            chooseDispatcherVoice(requested, localeLanguage(environment), connection->language(),
                                  modules, [&] { return connection->voices(); });
        if (!voice.language.empty())
            connection->setLanguage(voice.language);
        // The module goes before the voice, because voice names belong to the current module.
        if (!voice.module.empty())
            connection->setOutputModule(voice.module);
        if (!voice.voice.empty())
            connection->setVoice(voice.voice);
        if (voice.unknown)
            choice.notices.push_back("The voice \"" + requested +
                                     "\" named by ILVEA_VOICE is neither a voice nor an output "
                                     "module of speech-dispatcher; the desktop's default voice "
                                     "speaks.");
        choice.backEnd = SpeechChoice::BackEnd::Dispatcher;
        choice.description = describedDispatcher(*connection, voice);
        choice.speaker = makeDispatcherSpeaker(std::move(connection));
        return choice;
    }

    try {
        std::string voiceTaken;
        choice.speaker = backEnds.openEspeak(voicesToTry(environment), voiceTaken);
        choice.backEnd = SpeechChoice::BackEnd::Espeak;
        choice.description =
            "espeak-ng, voice " + voiceTaken + " (speech-dispatcher: " + dispatcherWhy + ")";
        // Without a request any voice will do; a notice is due only when a requested one was not
        // taken.
        if (!requested.empty() && voiceTaken != requested)
            choice.notices.push_back("espeak-ng has no voice \"" + requested +
                                     "\" (named by ILVEA_VOICE); the voice \"" + voiceTaken +
                                     "\" speaks.");
        return choice;
    } catch (const std::exception& error) {
        std::string reason = error.what();
        // Cut off so that the words do not appear twice: "Speech is not available: no device"
        // becomes "no device", and the notice below puts them in front once.
        if (reason.starts_with(kNoSpeech))
            reason.erase(0, std::char_traits<char>::length(kNoSpeech));
        // Ends each text at once, so callers that wait for the end go on as usual.
        choice.speaker = std::make_unique<SilentSpeaker>();
        choice.description =
            "none (speech-dispatcher: " + dispatcherWhy + "; espeak-ng: " + reason + ")";
        choice.notices.insert(choice.notices.begin(),
                              kNoSpeech + reason + " (speech-dispatcher: " + dispatcherWhy + ")");
        return choice;
    }
}

SpeechChoice openDesktopSpeech() {
    return chooseSpeech(SpeechBackEnds{connectToDispatcher, openEspeakSpeaker},
                        [](const char* name) -> const char* { return std::getenv(name); });
}

} // namespace ilvea
