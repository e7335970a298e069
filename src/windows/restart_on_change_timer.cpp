#include "windows/restart_on_change_timer.h"

#include "windows/error_report.h"

#include <QTimer>

namespace ilvea {

RestartOnChangeTimer::RestartOnChangeTimer(int intervalMs, bool enabled,
                                           std::function<void()> onTimer)
    : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(intervalMs);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(),
                     [handler = std::move(onTimer)] { runReportingErrors(handler); });
    if (enabled)
        start();
}

RestartOnChangeTimer::~RestartOnChangeTimer() = default;

bool RestartOnChangeTimer::enabled() const {
    return timer_->isActive();
}

int RestartOnChangeTimer::interval() const {
    return timer_->interval();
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
    if (intervalMs == timer_->interval())
        return;
    // On a running QTimer this restarts the count, which is what a new interval means.
    timer_->setInterval(intervalMs);
    if (timer_->isActive())
        ++starts_;
}

void RestartOnChangeTimer::start() {
    timer_->start();
    ++starts_;
}

} // namespace ilvea
