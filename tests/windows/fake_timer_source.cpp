#include "fake_timer_source.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ilvea::test {
namespace {

struct Entry {
    std::function<void()> onTimeout;
    bool active = false;
    int interval = 0;
    std::int64_t due = 0;
    // Orders timers falling due at the same moment.
    std::uint64_t armed = 0;
};

} // namespace

// Shared with the timers, so that a timer may outlive its source.
struct FakeTimerSource::State {
    std::int64_t now = 0;
    std::uint64_t arming = 0;
    bool advancing = false;
    std::vector<std::shared_ptr<Entry>> entries;

    void arm(Entry& entry) {
        // A zero interval would fire without end within one advance.
        entry.due = now + std::max(entry.interval, 1);
        entry.armed = ++arming;
    }
};

namespace {

class FakeTimer final : public TimerSource::Timer {
public:
    FakeTimer(std::shared_ptr<FakeTimerSource::State> state, std::shared_ptr<Entry> entry)
        : state_(std::move(state)), entry_(std::move(entry)) {}
    ~FakeTimer() override { std::erase(state_->entries, entry_); }

    void start(int intervalMs) override {
        entry_->active = true;
        entry_->interval = intervalMs;
        state_->arm(*entry_);
    }
    void stop() override { entry_->active = false; }
    bool isActive() const override { return entry_->active; }
    int remainingTime() const override {
        return entry_->active ? static_cast<int>(entry_->due - state_->now) : -1;
    }

private:
    std::shared_ptr<FakeTimerSource::State> state_;
    std::shared_ptr<Entry> entry_;
};

} // namespace

FakeTimerSource::FakeTimerSource() : state_(std::make_shared<State>()) {}

std::unique_ptr<TimerSource::Timer> FakeTimerSource::makeTimer(std::function<void()> onTimeout) {
    auto entry = std::make_shared<Entry>();
    entry->onTimeout = std::move(onTimeout);
    state_->entries.push_back(entry);
    return std::make_unique<FakeTimer>(state_, std::move(entry));
}

void FakeTimerSource::advance(std::int64_t ms) {
    if (ms < 0 || state_->advancing)
        throw std::logic_error("fake time only moves forward, and not from inside a timer");
    struct Advancing {
        State& state;
        explicit Advancing(State& s) : state(s) { state.advancing = true; }
        ~Advancing() { state.advancing = false; }
    } advancing(*state_);
    const std::int64_t until = state_->now + ms;
    for (;;) {
        std::shared_ptr<Entry> next;
        for (const auto& entry : state_->entries)
            if (entry->active && entry->due <= until &&
                (!next || std::pair(entry->due, entry->armed) < std::pair(next->due, next->armed)))
                next = entry;
        if (!next)
            break;
        state_->now = next->due;
        // Repeats from its due time, like a QTimer that fired on time.
        state_->arm(*next);
        // Kept alive by `next` even if the handler destroys its timer.
        next->onTimeout();
    }
    state_->now = until;
}

std::int64_t FakeTimerSource::now() const {
    return state_->now;
}

} // namespace ilvea::test
