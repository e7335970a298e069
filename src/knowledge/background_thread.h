#pragma once
// The one way the program starts work on another thread: a thread that is
// always joined (by join(), or at the latest when its owner goes), and whose
// start says when the system has no thread to give, so that the caller can do
// the work itself instead of ending on an exception.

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

} // namespace ilvea
