#include "windows/timer_source.h"

#include <QTimer>

namespace ilvea {
namespace {

class QtTimer final : public TimerSource::Timer {
public:
    explicit QtTimer(std::function<void()> onTimeout) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_,
                         [handler = std::move(onTimeout)] { handler(); });
    }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    int remainingTime() const override { return timer_.remainingTime(); }

private:
    QTimer timer_;
};

class QtTimerSource final : public TimerSource {
public:
    std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override {
        return std::make_unique<QtTimer>(std::move(onTimeout));
    }
};

} // namespace

std::shared_ptr<TimerSource> qtTimerSource() {
    return std::make_shared<QtTimerSource>();
}

} // namespace ilvea
