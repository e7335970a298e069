#pragma once
// The one way the program starts work on another thread: a thread that is
// always joined (by join(), or at the latest when its owner goes), and whose
// start says when the system has no thread to give, so that the caller can do
// the work itself instead of ending on an exception.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ilvea {

class BackgroundThread {
public:
    BackgroundThread() = default;
    ~BackgroundThread() { join(); }
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // Runs `work` on a new thread after joining any earlier one; false when
    // no thread could be had (nothing runs then).
    template <typename Work> bool start(Work&& work) {
        join();
        try {
            thread_ = std::thread(std::forward<Work>(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // Waits for the work to end; at once when none runs.
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    bool started() const { return thread_.joinable(); }
    std::thread::native_handle_type handle() { return thread_.native_handle(); }

private:
    std::thread thread_;
};

// A thread kept for work handed to it again and again (the second half of
// every turn's walk): a hand-over costs a wake-up, where starting a thread
// costs many times that. Handed work by one owner thread at a time.
class KeptThread {
public:
    KeptThread() = default;
    ~KeptThread() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    KeptThread(const KeptThread&) = delete;
    KeptThread& operator=(const KeptThread&) = delete;

    // Runs `work` on the kept thread, started at the first hand-over; false
    // when no thread could be had (nothing runs then). The work must not throw.
    bool handOver(std::function<void()> work) {
        if (!thread_.started() && !thread_.start([this] { serve(); }))
            return false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            work_ = std::move(work);
        }
        changed_.notify_all();
        return true;
    }

    // Waits until the work handed over has ended.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !work_; });
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || work_; });
            if (!work_)
                return;
            lock.unlock();
            work_();
            lock.lock();
            work_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;
    bool stop_ = false;
    BackgroundThread thread_;
};

} // namespace ilvea
