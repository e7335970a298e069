#include "speech/espeak_speaker.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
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

// The library keeps global state and is not thread-safe: after opening, only
// the speaking thread calls it.
class EspeakSpeaker final : public Speaker {
public:
    EspeakSpeaker(const std::vector<std::string>& voices, std::string& voiceTaken) {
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
            espeak_ng_STATUS voice = ENS_VOICE_NOT_FOUND;
            for (const std::string& name : voices) {
                voice = espeak_ng_SetVoiceByName(name.c_str());
                if (voice == ENS_OK) {
                    voiceTaken = name;
                    break;
                }
            }
            if (voice != ENS_OK) {
                voice = espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
                voiceTaken = ESPEAKNG_DEFAULT_VOICE;
            }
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
        espeak_SetSynthCallback(&EspeakSpeaker::onSynthesis);
        speaking_ = std::thread([this] { speakTexts(); });
    }

    ~EspeakSpeaker() override {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            ended_ = nullptr;
            stopRequested.store(true);
            changed_.notify_all();
        }
        speaking_.join();
        espeak_ng_Terminate();
    }

    void start(std::string_view text, Ended ended) override {
        const std::lock_guard lock(mutex_);
        text_ = std::string(text);
        ended_ = std::move(ended);
        pending_ = true;
        stopRequested.store(false);
        changed_.notify_all();
    }

    void stop() override { stopRequested.store(true); }

private:
    // Asked by the library between pieces of speech where it reports them:
    // non-zero cuts the speech short. Played straight to the sound server, a
    // text is spoken to its end.
    static int onSynthesis(short*, int, espeak_EVENT*) { return stopRequested.load() ? 1 : 0; }

    void speakTexts() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return pending_ || closing_; });
            if (closing_)
                return;
            pending_ = false;
            const std::string text = std::move(text_);
            lock.unlock();
            espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_UTF8, nullptr, nullptr);
            espeak_ng_Synchronize();
            lock.lock();
            Ended call = std::move(ended_);
            ended_ = nullptr;
            if (call) {
                lock.unlock();
                call();
                lock.lock();
            }
        }
    }

    static inline std::atomic<bool> stopRequested{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    Ended ended_;
    bool pending_ = false;
    bool closing_ = false;
    std::thread speaking_;
};

} // namespace

std::unique_ptr<Speaker> openEspeakSpeaker(const std::vector<std::string>& voices,
                                           std::string& voiceTaken) {
    return std::make_unique<EspeakSpeaker>(voices, voiceTaken);
}

std::string espeakVersion() {
    const char* path = nullptr;
    const char* version = espeak_Info(&path);
    return version ? version : "unknown";
}

} // namespace ilvea
