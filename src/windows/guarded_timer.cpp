#include "windows/guarded_timer.h"

#include <QTimer>

namespace ilvea {

GuardedTimer::GuardedTimer(int intervalMs, bool enabled, std::function<void()> onTimer)
    : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(intervalMs);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(),
                     [handler = std::move(onTimer)] { handler(); });
    if (enabled)
        start();
}

GuardedTimer::~GuardedTimer() = default;

bool GuardedTimer::enabled() const {
    return timer_->isActive();
}

int GuardedTimer::interval() const {
    return timer_->interval();
}

int GuardedTimer::remainingTime() const {
    return timer_->remainingTime();
}

void GuardedTimer::setEnabled(bool enabled) {
    if (enabled == timer_->isActive())
        return;
    if (enabled)
        start();
    else
        timer_->stop();
}

void GuardedTimer::setInterval(int intervalMs) {
    if (intervalMs == timer_->interval())
        return;
    // On a running QTimer this restarts the count, which is what a new interval means.
    timer_->setInterval(intervalMs);
    if (timer_->isActive())
        ++starts_;
}

void GuardedTimer::start() {
    timer_->start();
    ++starts_;
}

} // namespace ilvea
