#pragma once
// The voice behind the one speak operation. A speaker starts a text and says
// when it has ended, so that a caller can wait for the end without blocking
// its own thread (the window keeps painting meanwhile); speakToTheEnd is the
// plain synchronous speak.

#include <functional>
#include <string_view>

namespace ilvea {

class Speaker {
public:
    // Called once, on any thread, when the text has been spoken or stopped.
    using Ended = std::function<void()>;

    virtual ~Speaker() = default;
    // Starts speaking `text` and returns at once. One text at a time: the
    // caller waits for `ended` before it starts the next one. A speaker that is
    // destroyed never calls `ended` afterwards.
    virtual void start(std::string_view text, Ended ended) = 0;
    // Cuts the text being spoken short; its `ended` follows soon.
    virtual void stop() = 0;
};

class SilentSpeaker final : public Speaker {
public:
    void start(std::string_view, Ended ended) override { ended(); }
    void stop() override {}
};

// Speaks `text` and returns once it has been spoken, or once `stopRequested`
// (asked now and then while speaking) has turned true and the speech stopped;
// nothing is spoken when it is true from the start.
void speakToTheEnd(Speaker& speaker, std::string_view text,
                   const std::function<bool()>& stopRequested = {});

} // namespace ilvea
