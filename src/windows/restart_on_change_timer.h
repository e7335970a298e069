#pragma once
// A timer with the classic timer rules: giving it the enabled state or the
// interval it already has changes nothing, switching it off and on restarts the
// count, and a new interval on a running timer restarts it. A bare QTimer
// restarts on every start() and setInterval(), which would reset the idle
// countdowns on every key press that merely re-enables them. Its handler runs
// through the error route like every other handler.

#include "windows/timer_source.h"

#include <functional>
#include <memory>

namespace ilvea {

class RestartOnChangeTimer {
public:
    RestartOnChangeTimer(TimerSource& source, int intervalMs, bool enabled,
                         std::function<void()> onTimer);
    RestartOnChangeTimer(const RestartOnChangeTimer&) = delete;
    RestartOnChangeTimer& operator=(const RestartOnChangeTimer&) = delete;

    bool enabled() const;
    int interval() const { return interval_; }
    void setEnabled(bool enabled);
    void setInterval(int intervalMs);

    // Milliseconds until the next firing; -1 while disabled.
    int remainingTime() const;
    // How often the count has been (re)started; lets tests see restarts.
    int starts() const { return starts_; }

private:
    void start();

    std::unique_ptr<TimerSource::Timer> timer_;
    int interval_;
    int starts_ = 0;
};

} // namespace ilvea
