#pragma once
// Where the main window's timers come from. The program uses QTimers on the
// event loop; tests pass a source on fake time, so that they say exactly when a
// timer fires instead of waiting for the wall clock.

#include <functional>
#include <memory>

namespace ilvea {

class TimerSource {
public:
    // A repeating countdown: once started it calls its handler every interval
    // until stopped.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Starts the count from now, also when it is already running.
        virtual void start(int intervalMs) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
        // Milliseconds until the next firing; -1 while stopped.
        virtual int remainingTime() const = 0;
    };

    virtual ~TimerSource() = default;
    // A stopped timer calling `onTimeout` at each firing.
    virtual std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) = 0;
};

// QTimers on the Qt event loop.
std::shared_ptr<TimerSource> qtTimerSource();

} // namespace ilvea
