/*
 * Hashes a record list on a background thread and hands the result to the owner's thread. A run is
 * tied to the list's address and generation, and start() drops a run of other content first. The
 * thread publishes its outcome through the phase, and readyHashes() joins it before giving the
 * hashes out.
 */
#include "search/hashes_build.h"

#include "knowledge/record_list.h"

#include <new>

namespace ilvea {

// Without the mutex, a waiter that had just tested the phase could miss the notification and sleep
// on.
void HashesBuild::Run::enter(Phase next) {
    const std::lock_guard<std::mutex> lock(mutex);
    phase.store(next, std::memory_order_release);
    changed.notify_all();
}

bool HashesBuild::start(const RecordList& data) {
    if (isOf(data))
        return true;
    abandon();
    auto run = std::make_unique<Run>();
    run->data = &data;
    run->generation = data.generation();
    // On failure run_ is still empty, so phase() stays Idle.
    if (!run->thread.start([r = run.get(), lines = data.span()] { work(*r, lines); }))
        return false;
    run->guarded = true;
    data.setStorageGuard([r = run.get()](bool contentStays) { onStorageMoving(*r, contentStays); });
    run_ = std::move(run);
    return true;
}

void HashesBuild::work(Run& run, RecordSpan lines) {
    try {
        run.enter(run.hashes.build(lines, run.stop) ? Phase::Ready : Phase::Failed);
    } catch (const std::bad_alloc&) {
        // Turns scan instead; a new content tries again.
        run.enter(Phase::Failed);
    }
}

bool HashesBuild::isOf(const RecordList& data) const {
    return run_ && run_->data == &data && run_->generation == data.generation() &&
           !run_->stop.load(std::memory_order_relaxed);
}

void HashesBuild::waitWhileMaking(std::chrono::nanoseconds longest) {
    if (!run_)
        return;
    const auto done = [&] { return run_->phase.load(std::memory_order_acquire) != Phase::Making; };
    std::unique_lock<std::mutex> lock(run_->mutex);
    // Passed to wait_for, max() could overflow when added to the current time.
    if (longest == std::chrono::nanoseconds::max())
        run_->changed.wait(lock, done);
    else
        run_->changed.wait_for(lock, longest, done);
}

QuestionHashes* HashesBuild::readyHashes(const RecordList& data) {
    if (!isOf(data) || phase() != Phase::Ready)
        return nullptr;
    finish(); // the thread has ended: join it, and let the memory move freely
    return &run_->hashes;
}

void HashesBuild::onStorageMoving(Run& run, bool contentStays) {
    run.guarded = false; // the memory has dropped the guard
    // Stopping also makes isOf() false, so the next start() builds anew; content that stays keeps
    // its hashes.
    if (!contentStays)
        run.stop.store(true, std::memory_order_relaxed);
    run.thread.join();
}

void HashesBuild::finish() {
    run_->thread.join();
    // After the guard has fired, the list may be gone and is not touched.
    if (run_->guarded)
        run_->data->setStorageGuard(nullptr);
    run_->guarded = false;
}

void HashesBuild::abandon() {
    if (!run_)
        return;
    // Set before the join, which would otherwise last the whole pass.
    run_->stop.store(true, std::memory_order_relaxed);
    finish();
    run_.reset();
}

} // namespace ilvea
