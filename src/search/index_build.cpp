#include "search/index_build.h"

#include "knowledge/record_list.h"

#include <system_error>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace ilvea {

namespace {

// A build first runs only on processor time that nothing else wants, so that a
// turn meanwhile scans as fast as it would alone. Threads the build starts
// inherit this.
void yieldToTurns() {
#if defined(__linux__)
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
#endif
}

// When turns keep coming, the build takes a share after all (a lower one than
// the turns'): otherwise those turns would all scan.
void takeAShare() {
#if defined(__linux__)
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &none);
    constexpr int kNiceness = 5;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
#endif
}

thread_local bool tookAShare = false;

} // namespace

IndexBuild::~IndexBuild() {
    abandon();
}

bool IndexBuild::start(const RecordList& data) {
    if (run_ && !run_->abandoned && run_->data == &data && run_->generation == data.generation())
        return true;
    abandon();
    auto run = std::make_unique<Run>();
    run->data = &data;
    run->generation = data.generation();
    try {
        run->thread = std::thread([r = run.get(), lines = data.span()] {
            yieldToTurns();
            r->built = r->index.build(lines, r->generation, *r);
            r->done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
    run->guarded = true;
    data.setStorageGuard([r = run.get()](bool contentStays) { onStorageMoving(*r, contentStays); });
    run_ = std::move(run);
    return true;
}

std::optional<ScoreIndex> IndexBuild::take(const RecordList& data) {
    if (!run_ || run_->abandoned || run_->data != &data || run_->generation != data.generation() ||
        !run_->done.load(std::memory_order_acquire))
        return std::nullopt;
    finish(*run_);
    std::optional<ScoreIndex> index;
    if (run_->built)
        index = std::move(run_->index);
    run_.reset();
    return index;
}

bool IndexBuild::Run::goOn() {
    if (hurry.load(std::memory_order_relaxed) && !tookAShare) {
        tookAShare = true;
        takeAShare();
    }
    return !stop.load(std::memory_order_relaxed);
}

void IndexBuild::turnScanned() {
    constexpr int kFullSpeedScans = 2;
    if (run_ && ++run_->turnsScanned > kFullSpeedScans)
        run_->hurry.store(true, std::memory_order_relaxed);
}

void IndexBuild::wait() {
    if (run_ && run_->thread.joinable())
        run_->thread.join();
}

void IndexBuild::onStorageMoving(Run& run, bool contentStays) {
    run.guarded = false; // the list has dropped the guard
    if (!contentStays) {
        run.stop.store(true, std::memory_order_relaxed);
        run.abandoned = true;
    }
    // When the list only grows the index stays good: it is only waited for.
    if (run.thread.joinable())
        run.thread.join();
}

// Joins the finished thread and lets the list go.
void IndexBuild::finish(Run& run) {
    if (run.thread.joinable())
        run.thread.join();
    if (run.guarded)
        run.data->setStorageGuard(nullptr);
    run.guarded = false;
}

void IndexBuild::abandon() {
    if (!run_)
        return;
    run_->stop.store(true, std::memory_order_relaxed);
    finish(*run_);
    run_.reset();
}

} // namespace ilvea
