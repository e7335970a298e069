#pragma once
// Makes the question hashes of a memory on a thread of its own, right after the
// load, so that the greeting and the first turns need not wait for a pass over
// every line on the GUI thread.
//
// The phases of one build, and who may touch what in each:
//
//        start()              made
//   Idle ───────► Making ───────────► Ready
//                   │
//                   └──── stopped, no memory ───► Failed
//
// 1. Making: only the build's thread touches the hashes. A turn waits for them:
//    a scan beside them would share the processor with them and take about
//    as long as they do.
// 2. Ready: the thread has ended. The hashes belong to the owner's thread, which
//    walks them and may extend them over the records learnt since.
// 3. Failed: the content is gone, or memory ran out. Turns scan; a new content
//    starts again from Idle.
// 4. The thread reads the lines the memory held at start() through a
//    RecordSpan; the memory may grow meanwhile, appends writing only after
//    them. Whatever would move or free those lines first calls the memory's
//    storage guard, which stops the thread (content replaced) or waits for it
//    (content stays), before anything moves.

#include "knowledge/background_thread.h"
#include "search/question_hashes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ilvea {

class RecordList;

class HashesBuild {
public:
    enum class Phase { Idle, Making, Ready, Failed };

    HashesBuild() = default;
    ~HashesBuild() { abandon(); }
    HashesBuild(const HashesBuild&) = delete;
    HashesBuild& operator=(const HashesBuild&) = delete;

    // Starts hashing the records `data` holds now, unless a build of this
    // content is there already. False when no thread could be had.
    bool start(const RecordList& data);
    // Whether the build (in any phase but Idle) is of `data`'s content.
    bool isOf(const RecordList& data) const;
    Phase phase() const { return run_ ? run_->phase.load(std::memory_order_acquire) : Phase::Idle; }
    // Waits while the build is Making, at most `longest`.
    void waitWhileMaking(std::chrono::nanoseconds longest = std::chrono::nanoseconds::max());
    // The hashes of `data`'s content once Ready, else null. They may lack the
    // records learnt since the build started; the owner may extend them.
    QuestionHashes* readyHashes(const RecordList& data);
    // Stops the build and lets its hashes go.
    void abandon();

private:
    // Stays where it is: the memory's storage guard points to it.
    struct Run {
        const RecordList* data = nullptr;
        std::uint64_t generation = 0;
        std::atomic<Phase> phase{Phase::Making};
        std::atomic<bool> stop{false};
        // The memory holds the guard (see RecordList::StorageGuard).
        bool guarded = false;
        std::mutex mutex;
        std::condition_variable changed;
        QuestionHashes hashes;
        BackgroundThread thread;

        void enter(Phase next);
    };
    static void work(Run& run, RecordSpan lines);
    static void onStorageMoving(Run& run, bool contentStays);
    void finish();

    std::unique_ptr<Run> run_;
};

} // namespace ilvea
