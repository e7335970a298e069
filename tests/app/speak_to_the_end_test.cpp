#include "speech/speaker.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace ilvea {
namespace {

using namespace std::chrono_literals;

// Ends each text after a while on its own thread, or as soon as it is stopped.
class TimedSpeaker final : public Speaker {
public:
    explicit TimedSpeaker(std::chrono::milliseconds length) : length_(length) {}
    ~TimedSpeaker() override {
        if (voice_.joinable())
            voice_.join();
    }
    void start(std::string_view text, Ended ended) override {
        spoken.emplace_back(text);
        stopped_ = false;
        voice_ = std::thread([this, ended = std::move(ended)] {
            const auto end = std::chrono::steady_clock::now() + length_;
            while (!stopped_ && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            ended();
        });
    }
    void stop() override {
        ++stops;
        stopped_ = true;
    }

    std::vector<std::string> spoken;
    int stops = 0;

private:
    std::chrono::milliseconds length_;
    std::atomic<bool> stopped_{false};
    std::thread voice_;
};

TEST(SpeakToTheEnd, ReturnsWhenTheSpeechHasEnded) {
    TimedSpeaker speaker(300ms);
    const auto started = std::chrono::steady_clock::now();
    speakToTheEnd(speaker, "i am ilvea");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(speaker.spoken, std::vector<std::string>{"i am ilvea"});
    EXPECT_EQ(speaker.stops, 0);
}

TEST(SpeakToTheEnd, AStopRequestCutsTheSpeechShort) {
    TimedSpeaker speaker(10s);
    const auto started = std::chrono::steady_clock::now();
    speakToTheEnd(speaker, "a long story",
                  [&] { return std::chrono::steady_clock::now() - started > 200ms; });
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(speaker.stops, 1);
}

TEST(SpeakToTheEnd, NothingIsSpokenOnceAStopWasRequested) {
    TimedSpeaker speaker(10s);
    speakToTheEnd(speaker, "good bye", [] { return true; });
    EXPECT_TRUE(speaker.spoken.empty());
}

} // namespace
} // namespace ilvea
