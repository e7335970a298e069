#include "windows/restart_on_change_timer.h"

#include "windows/error_report.h"

namespace ilvea {

RestartOnChangeTimer::RestartOnChangeTimer(TimerSource& source, int intervalMs, bool enabled,
                                           std::function<void()> onTimer)
    : timer_(source.makeTimer([handler = std::move(onTimer)] { runReportingErrors(handler); })),
      interval_(intervalMs) {
    if (enabled)
        start();
}

bool RestartOnChangeTimer::enabled() const {
    return timer_->isActive();
}

int RestartOnChangeTimer::remainingTime() const {
    return timer_->remainingTime();
}

void RestartOnChangeTimer::setEnabled(bool enabled) {
    if (enabled == timer_->isActive())
        return;
    if (enabled)
        start();
    else
        timer_->stop();
}

void RestartOnChangeTimer::setInterval(int intervalMs) {
    if (intervalMs == interval_)
        return;
    interval_ = intervalMs;
    // On a running timer a new interval restarts the count.
    if (timer_->isActive())
        start();
}

void RestartOnChangeTimer::start() {
    timer_->start(interval_);
    ++starts_;
}

} // namespace ilvea
