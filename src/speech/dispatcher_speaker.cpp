/*
 * Speaks each text as one message of a DispatcherConnection and sees to it that the end is
 * reported even when the daemon stays silent. start() stores the callback with a deadline and a
 * speech number; then either the connection's end or the watchdog thread reaches finish(), which
 * runs the callback for the current number only. stop() just cancels, and the end follows by the
 * same path.
 */
#include "speech/dispatcher_speaker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ilvea {
namespace {

// The daemon reports no end when its audio output goes away in mid-speech, or
// when it dies: past this time the text counts as spoken, so that the window
// does not hold the user's input for ever.
constexpr auto kLongestSpeechBase = std::chrono::seconds(10);
// For 40 bytes the limit is 10 s + 40 * 250 ms = 20 s.
constexpr auto kLongestSpeechPerByte = std::chrono::milliseconds(250);

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

class DispatcherSpeaker final : public Speaker {
public:
    explicit DispatcherSpeaker(std::unique_ptr<DispatcherConnection> connection)
        : connection_(std::move(connection)), watchdog_([this] { watch(); }) {}

    ~DispatcherSpeaker() override {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            ended_ = nullptr;
            changed_.notify_all();
        }
        watchdog_.join();
        // Done by hand while mutex_ still exists, since the connection's callbacks lock it in
        // finish(); as the first member it would otherwise be destroyed last.
        connection_.reset();
    }

    void start(std::string_view text, Ended ended) override {
        // An empty message gets no end from the daemon.
        if (blank(text)) {
            ended();
            return;
        }
        const std::uint64_t speech = [&] {
            const std::lock_guard lock(mutex_);
            ended_ = std::move(ended);
            deadline_ = std::chrono::steady_clock::now() + kLongestSpeechBase +
                        kLongestSpeechPerByte * static_cast<int>(text.size());
            changed_.notify_all();
            return ++speech_;
        }();
        // Called unlocked: a refusing connection runs the callback inside say(), and finish()
        // locks mutex_.
        connection_->say(text, [this, speech] { finish(speech); });
    }

    void stop() override { connection_->cancel(); }

private:
    // A late end is dropped: when speech 4 has timed out and 5 has started, an end of 4 no longer
    // matches speech_.
    void finish(std::uint64_t speech) {
        Ended call;
        {
            const std::lock_guard lock(mutex_);
            if (speech != speech_)
                return;
            call = std::move(ended_);
            ended_ = nullptr;
        }
        if (call)
            call();
    }

    void watch() {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            if (!ended_) {
                changed_.wait(lock);
                continue;
            }
            // The state is checked again after a timeout, as ended_ or deadline_ may have changed
            // before the lock was regained.
            if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && ended_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                const std::uint64_t speech = speech_;
                lock.unlock();
                connection_->cancel();
                finish(speech);
                lock.lock();
            }
        }
    }

    std::unique_ptr<DispatcherConnection> connection_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Ended ended_;
    std::uint64_t speech_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool closing_ = false;
    // Declared last so that the thread starts once the other members are ready.
    std::thread watchdog_;
};

} // namespace

std::unique_ptr<Speaker> makeDispatcherSpeaker(std::unique_ptr<DispatcherConnection> connection) {
    return std::make_unique<DispatcherSpeaker>(std::move(connection));
}

} // namespace ilvea
