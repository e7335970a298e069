#include "speech/speaker.h"
#include "speech/voice_choice.h"

#include <cstdio>
#include <cstdlib>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace ilvea {
namespace {

std::string statusText(espeak_ng_STATUS status) {
    char buffer[512] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return buffer;
}

// The audio back ends below espeak-ng write their own complaints to standard
// error when no sound device is there. The program reports the failure itself,
// once, so standard error is silenced while the device is being opened.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        if (devNull >= 0)
            close(devNull);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// The library keeps global state, so one instance owns it for the whole run.
class EspeakSpeaker final : public Speaker {
public:
    EspeakSpeaker() {
        const QuietStandardError quiet;
        espeak_ng_InitializePath(nullptr);
        espeak_ng_STATUS status = espeak_ng_Initialize(nullptr);
        if (status != ENS_OK)
            throw std::runtime_error("Speech is not available: " + statusText(status));
        status =
            espeak_ng_InitializeOutput(static_cast<espeak_ng_OUTPUT_MODE>(
                                           ENOUTPUT_MODE_SPEAK_AUDIO | ENOUTPUT_MODE_SYNCHRONOUS),
                                       0, nullptr);
        if (status == ENS_OK) {
            // The user's language where espeak-ng has a voice for it, else English.
            espeak_ng_STATUS voice = ENS_VOICE_NOT_FOUND;
            for (const std::string& name : voicesToTry(std::getenv)) {
                voice = espeak_ng_SetVoiceByName(name.c_str());
                if (voice == ENS_OK)
                    break;
            }
            if (voice != ENS_OK)
                voice = espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
            status = voice;
        }
        // Synthesising the empty text is the cheap way to find out whether an
        // audio device is there at all.
        if (status == ENS_OK)
            status = espeak_ng_Synthesize("", 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                          nullptr);
        if (status != ENS_OK) {
            espeak_ng_Terminate();
            throw std::runtime_error("Speech is not available: " + statusText(status));
        }
    }
    ~EspeakSpeaker() override { espeak_ng_Terminate(); }

    void speak(std::string_view text) override {
        const std::string owned(text);
        espeak_ng_Synthesize(owned.c_str(), owned.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                             nullptr, nullptr);
        espeak_ng_Synchronize();
    }
};

} // namespace

std::unique_ptr<Speaker> openEspeakSpeaker() {
    return std::make_unique<EspeakSpeaker>();
}

std::string espeakVersion() {
    const char* path = nullptr;
    const char* version = espeak_Info(&path);
    return version ? version : "unknown";
}

} // namespace ilvea
