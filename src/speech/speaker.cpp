#include "speech/speaker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ilvea {

void speakToTheEnd(Speaker& speaker, std::string_view text,
                   const std::function<bool()>& stopRequested) {
    struct End {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
    };
    // Asked to stop before it began: nothing to cut short.
    if (stopRequested && stopRequested())
        return;
    const auto end = std::make_shared<End>();
    speaker.start(text, [end] {
        const std::lock_guard lock(end->mutex);
        end->ended = true;
        end->changed.notify_all();
    });
    std::unique_lock lock(end->mutex);
    bool stopping = false;
    while (!end->ended) {
        // A signal does not wake a condition variable: look at the request now and then.
        end->changed.wait_for(lock, std::chrono::milliseconds(50));
        if (!stopping && !end->ended && stopRequested && stopRequested()) {
            stopping = true;
            lock.unlock();
            speaker.stop();
            lock.lock();
        }
    }
}

} // namespace ilvea
