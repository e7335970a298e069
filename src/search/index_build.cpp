#include "search/index_build.h"

#include "knowledge/record_list.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <new>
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

// When turns keep coming, the build takes a share after all, at `niceness`:
// otherwise none of those turns would ever have the index.
void takeAShare(int niceness) {
#if defined(__linux__)
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &none);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
#endif
}

thread_local bool tookAShare = false;

// The processor time this thread has taken, in nanoseconds.
std::int64_t threadCpuNanos() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Where this thread's last report of progress left off.
struct LastReport {
    const void* run = nullptr;
    std::int64_t cpuNanos = 0;
    std::size_t distinctWords = 0;
};
thread_local LastReport lastReport;

// After the records are indexed, their lists are laid out, about this share of
// the indexing's time again on generated memories; then the second thread's
// words join the first's, each about as costly as indexing one of them.
constexpr double kLayoutShare = 0.6;
// Threads a build runs on (the two halves of the records).
constexpr double kBuildThreads = 2;

// From this many records on, a build first makes the records' question hashes:
// below it, the whole index is built about as fast as a scan.
constexpr std::size_t kHashesFrom = 65536;

} // namespace

IndexBuild::~IndexBuild() {
    abandon();
}

bool IndexBuild::start(const RecordList& data, const std::optional<KeptIndex>& kept) {
    if (isOf(data))
        return true;
    abandon();
    auto run = std::make_unique<Run>();
    run->data = &data;
    run->generation = data.generation();
    run->records = data.size();
    run->largestIndexed = largestIndexed_;
    run->reading.store(kept && kept->stamp.records == data.size());
    // A kept index judged slower to read than the memory was to load (see
    // KeptIndex::reading) takes longer than the question hashes take to make:
    // for a large memory, they are made first, so that turns need not scan
    // meanwhile.
    const bool readsSlowly = run->reading.load() && kept->reading > kept->loading;
    run->makingHashes.store((!run->reading.load() || readsSlowly) && data.size() >= kHashesFrom);
    run->started = std::chrono::steady_clock::now();
    // Then it is read after them, and they take about as long as the load did.
    if (kept)
        run->readingTakes = readsSlowly ? kept->reading + kept->loading : kept->reading;
    try {
        run->thread = std::thread([r = run.get(), lines = data.span(), kept] {
            try {
                work(*r, lines, kept);
            } catch (const std::bad_alloc&) {
                // Memory ran out: this content gets no index. Turns go on through
                // the question hashes, when they were made, or scan, and a new
                // content tries again.
                r->index = ScoreIndex();
                r->built = false;
                if (!r->hashesReady.load(std::memory_order_acquire)) {
                    r->hashes = QuestionHashes();
                    r->makingHashes.store(false, std::memory_order_release);
                }
                r->noIndex = true;
            }
            const std::lock_guard<std::mutex> lock(r->doneMutex);
            r->done.store(true, std::memory_order_release);
            r->doneSignal.notify_all();
        });
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
    run->guarded = true;
    data.setStorageGuard([r = run.get()](bool contentStays) { onStorageMoving(*r, contentStays); });
    run_ = std::move(run);
    return true;
}

void IndexBuild::dropKeptIndex(Run& run, const KeptIndex& kept) {
    std::error_code ignored;
    std::filesystem::remove(kept.path, ignored);
    run.reading.store(false, std::memory_order_release);
}

void IndexBuild::work(Run& run, RecordSpan lines, const std::optional<KeptIndex>& kept) {
    // At the priority of the turns, which wait for them.
    if (run.makingHashes.load(std::memory_order_relaxed)) {
        const bool made = run.hashes.build(lines, run.stop);
        {
            const std::lock_guard<std::mutex> lock(run.doneMutex);
            run.hashesReady.store(made, std::memory_order_release);
            run.makingHashes.store(made, std::memory_order_release);
            run.doneSignal.notify_all();
        }
        // Turns walk the hashes meanwhile; once listed, the holders of
        // rare words are followed instead.
        if (made && run.hashes.listHolders(run.stop)) {
            const std::lock_guard<std::mutex> lock(run.doneMutex);
            run.holdersListed.store(true, std::memory_order_release);
            run.doneSignal.notify_all();
        }
        run.hashingNanos.store(threadCpuNanos(), std::memory_order_relaxed);
        const std::uint64_t text = lines.size() == 0 ? 0 : lines.textBytes();
        if (made && text > run.largestIndexed) {
            run.noIndex = true;
            // Read after the hashes, a kept index would come beside them: it is
            // of no use any more, and no other is kept of this memory.
            if (run.reading.load(std::memory_order_relaxed))
                dropKeptIndex(run, *kept);
            return;
        }
    }
    std::optional<ScoreIndex> read;
    if (run.reading.load(std::memory_order_relaxed)) {
        read = readIndexFile(kept->path, kept->stamp, run.generation);
        if (!read)
            dropKeptIndex(run, *kept); // of no use to anyone
    }
    if (read) {
        run.index = std::move(*read);
        run.built = true;
    } else {
        yieldToTurns();
        run.built = run.index.build(lines, run.generation, run);
    }
}

std::optional<ScoreIndex> IndexBuild::take(const RecordList& data) {
    if (!isOf(data) || !run_->done.load(std::memory_order_acquire))
        return std::nullopt;
    finish(*run_);
    // Kept: its question hashes serve the turns, and no build of this content
    // is tried again.
    if (run_->noIndex)
        return std::nullopt;
    std::optional<ScoreIndex> index;
    if (run_->built)
        index = std::move(run_->index);
    run_.reset();
    return index;
}

bool IndexBuild::isOf(const RecordList& data) const {
    return run_ && !run_->abandoned && run_->data == &data && run_->generation == data.generation();
}

const QuestionHashes* IndexBuild::hashes(const RecordList& data) const {
    if (!isOf(data) || !run_->hashesReady.load(std::memory_order_acquire))
        return nullptr;
    return &run_->hashes;
}

const QuestionHashes* IndexBuild::waitForHashes(const RecordList& data) {
    if (!isOf(data))
        return nullptr;
    // The first turn through the hashes takes them as soon as they are there;
    // later ones also wait for their holders' lists, which take a third of the
    // hashes' time: a walk beside the listing shares the processor with it and
    // passes over every record's hashes, and at ten million records a dozen
    // turns would each take up to a tenth of a second.
    waitForHashesAtMost(std::chrono::nanoseconds::max(), run_->hashTurns++ > 0);
    return hashes(data);
}

bool IndexBuild::isMakingHashes() const {
    return run_ && !run_->abandoned && run_->makingHashes.load(std::memory_order_acquire) &&
           !run_->hashesReady.load(std::memory_order_acquire);
}

void IndexBuild::waitForHashesAtMost(std::chrono::nanoseconds longest, bool listed) {
    if (!run_)
        return;
    const auto made = [&] {
        return !run_->makingHashes.load(std::memory_order_acquire) ||
               (run_->hashesReady.load(std::memory_order_acquire) &&
                (!listed || run_->holdersListed.load(std::memory_order_acquire))) ||
               run_->done.load(std::memory_order_acquire);
    };
    std::unique_lock<std::mutex> lock(run_->doneMutex);
    if (longest == std::chrono::nanoseconds::max())
        run_->doneSignal.wait(lock, made);
    else
        run_->doneSignal.wait_for(lock, longest, made);
}

bool IndexBuild::Run::goOn() {
    if (const int niceness = hurry.load(std::memory_order_relaxed);
        niceness != kNoHurry && !tookAShare) {
        tookAShare = true;
        takeAShare(niceness);
    }
    return !stop.load(std::memory_order_relaxed);
}

void IndexBuild::Run::advanced(std::size_t indexed, std::size_t words, std::size_t distinct) {
    const std::int64_t now = threadCpuNanos();
    // A thread's first report also counts the time since it started, which
    // includes waiting to be scheduled: only later ones are timed.
    if (lastReport.run == this) {
        indexingNanos.fetch_add(now - lastReport.cpuNanos, std::memory_order_relaxed);
        recordsIndexed.fetch_add(indexed, std::memory_order_relaxed);
        wordsIndexed.fetch_add(words, std::memory_order_relaxed);
        distinctWords.fetch_add(distinct - lastReport.distinctWords, std::memory_order_relaxed);
    } else {
        distinctWords.fetch_add(distinct, std::memory_order_relaxed);
    }
    lastReport = {this, now, distinct};
}

std::optional<std::chrono::nanoseconds> IndexBuild::timeLeft() const {
    if (!run_ || run_->abandoned)
        return std::nullopt;
    if (run_->done.load(std::memory_order_acquire))
        return std::chrono::nanoseconds(0);
    if (run_->reading.load(std::memory_order_acquire)) {
        // A read that takes longer than foreseen (a slower disk, a larger file)
        // may take any time more: a turn that waited for it would then scan
        // as well, and take twice a scan's time.
        const auto spent = std::chrono::steady_clock::now() - run_->started;
        if (spent >= run_->readingTakes)
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(run_->readingTakes - spent);
    }
    const auto indexed = static_cast<double>(run_->recordsIndexed.load(std::memory_order_relaxed));
    const auto words = static_cast<double>(run_->wordsIndexed.load(std::memory_order_relaxed));
    const auto distinct = static_cast<double>(run_->distinctWords.load(std::memory_order_relaxed));
    const auto nanos = static_cast<double>(run_->indexingNanos.load(std::memory_order_relaxed));
    // A few thousand records on each thread, or the rate says little.
    constexpr double kEnoughToTell = 16384;
    if (indexed < kEnoughToTell || words <= 0 || nanos <= 0)
        return std::nullopt;
    // The thread that started the build indexes half the records, lays out their
    // lists, joins the other half's words and lists to them and finishes: its
    // processor time tells how far along it is, whatever share it gets.
    clockid_t clock{};
    timespec spent{};
    if (pthread_getcpuclockid(run_->thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &spent) != 0)
        return std::nullopt;
    const auto records = static_cast<double>(run_->records);
    const double perRecord = nanos / indexed;
    // Distinct words grow at most with the records.
    const double secondThreadsWords = distinct * std::max(1.0, records / indexed) / 2;
    const double whole = perRecord * records * (1 + kLayoutShare) / kBuildThreads +
                         nanos / words * secondThreadsWords;
    const double left =
        whole - (static_cast<double>(spent.tv_sec) * 1e9 + static_cast<double>(spent.tv_nsec)) +
        static_cast<double>(run_->hashingNanos.load(std::memory_order_relaxed));
    // Past the time foreseen: how much longer it takes is anybody's guess.
    if (left <= 0)
        return std::nullopt;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(left));
}

bool IndexBuild::waitFor(std::chrono::nanoseconds longest) {
    if (!run_)
        return true;
    std::unique_lock<std::mutex> lock(run_->doneMutex);
    return run_->doneSignal.wait_for(lock, longest,
                                     [&] { return run_->done.load(std::memory_order_acquire); });
}

void IndexBuild::turnScanned() {
    constexpr int kFullSpeedScans = 2;
    // Turns that scan take long: once more than two came, the build takes a
    // small share, or those turns would never have the index.
    constexpr int kBesideScans = 10;
    if (run_ && ++run_->turnsScanned > kFullSpeedScans)
        run_->hurry.store(kBesideScans, std::memory_order_relaxed);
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
