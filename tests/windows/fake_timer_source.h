#pragma once
// Timers on fake time: nothing fires until the test moves the time on, and then
// every timer that falls due fires in order, as often as it falls due.

#include "windows/timer_source.h"

#include <cstdint>
#include <memory>

namespace ilvea::test {

class FakeTimerSource final : public TimerSource {
public:
    FakeTimerSource();

    std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override;

    // Moves the time on by `ms`, firing each timer when it falls due, earliest
    // first; timers due at the same moment fire in the order they were started.
    // A handler may start, stop or restart any timer, itself included.
    void advance(std::int64_t ms);
    // Milliseconds since the source was made.
    std::int64_t now() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace ilvea::test
