#pragma once
// One client connection to speech-dispatcher, the desktop's speech service, as
// far as Ilvea uses it. The real one talks to the daemon through libspeechd;
// tests put a scripted one in its place.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {

class DispatcherConnection {
public:
    using Ended = std::function<void()>;

    virtual ~DispatcherConnection() = default;
    // The output modules the daemon offers (espeak-ng, festival, ...).
    virtual std::vector<std::string> outputModules() = 0;
    // The module this connection speaks with: the user's default until changed.
    virtual std::string outputModule() = 0;
    // The voice names of the current module.
    virtual std::vector<std::string> voices() = 0;
    // The language this connection speaks in ("en-US"): the user's default until changed.
    virtual std::string language() = 0;
    virtual bool setOutputModule(const std::string& module) = 0;
    virtual bool setVoice(const std::string& voice) = 0;
    virtual bool setLanguage(const std::string& language) = 0;
    // Whether the daemon really gets a text to its end: an empty message is
    // sent and its end awaited. A daemon without audio output never ends it.
    virtual bool endsSpeech() = 0;
    // Starts speaking `text` and returns at once; `ended` runs once, on any
    // thread, when the text has been spoken, cancelled or refused.
    virtual void say(std::string_view text, Ended ended) = 0;
    // Cancels the text being spoken; returns at once.
    virtual void cancel() = 0;
};

// Connects to the user's speech-dispatcher, starting it when it is installed
// and not running. Null, with the reason in `why`, when it cannot be reached.
// A daemon that stops answering never blocks the caller for long: the
// connection then counts as broken and refuses everything.
std::unique_ptr<DispatcherConnection> connectToDispatcher(std::string& why);

// The libspeechd version the program was built with, e.g. "0.11.4".
std::string dispatcherVersion();

} // namespace ilvea
