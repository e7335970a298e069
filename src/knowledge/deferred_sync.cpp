#include "knowledge/deferred_sync.h"

#include "knowledge/background_thread.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace ilvea {

namespace fs = std::filesystem;

namespace {

void syncNow(const fs::path& path) {
    try {
        syncFile(path);
    } catch (const FileError&) {
        // Nobody to tell from here; the next flushed save reports a failing disk.
    }
}

class SyncWorker {
public:
    ~SyncWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void request(const fs::path& path) {
        {
            std::lock_guard lock(mutex_);
            // Without a thread to be had (a process limit, memory running out)
            // the file goes to the disk now instead.
            if (thread_.started() || thread_.start([this] { run(); })) {
                // With files pending, the worker already waits for their time:
                // waking it after every turn's append would cost the turn a
                // wake-up of another processor for nothing.
                const bool wasIdle = pending_.empty();
                if (wasIdle)
                    due_ = std::chrono::steady_clock::now() +
                           std::chrono::seconds(kDeferredSyncSeconds);
                pending_.insert(path);
                if (wasIdle)
                    wake_.notify_all();
                return;
            }
        }
        syncNow(path);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (!stopping_)
                wake_.wait_until(lock, due_, [this] { return stopping_; });
            std::set<fs::path> paths;
            paths.swap(pending_);
            lock.unlock();
            for (const fs::path& path : paths)
                syncNow(path);
            lock.lock();
            if (stopping_ && pending_.empty())
                return;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::set<fs::path> pending_;
    std::chrono::steady_clock::time_point due_{};
    bool stopping_ = false;
    BackgroundThread thread_;
};

} // namespace

void syncSoon(const fs::path& path) {
    static SyncWorker worker;
    worker.request(path);
}

} // namespace ilvea
