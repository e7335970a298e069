#pragma once
// Builds the score index of a memory on a thread of its own, so that no turn
// waits for it: the turns meanwhile scan, with the same results. The memory may
// go on growing during the build; the records appended meanwhile join the index
// once it is handed over.

#include "search/index_file.h"
#include "search/question_hashes.h"
#include "search/score_index.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ilvea {

class RecordList;

class IndexBuild {
public:
    // A memory whose text is larger than this, and that is large enough for
    // question hashes, is served by them alone: the index built beside them
    // would take resident memory to about two and a half times the text, and at
    // such a size turns through the hashes take milliseconds all the same.
    static constexpr std::uint64_t kLargestIndexedText = std::uint64_t{256} << 20;

    IndexBuild() = default;
    ~IndexBuild();
    // A copy has no build of its own yet: it starts one when asked to.
    IndexBuild(const IndexBuild& other) : largestIndexed_(other.largestIndexed_) {}
    IndexBuild& operator=(const IndexBuild& other) {
        if (this != &other) {
            abandon();
            largestIndexed_ = other.largestIndexed_;
        }
        return *this;
    }
    IndexBuild(IndexBuild&&) noexcept = default;
    IndexBuild& operator=(IndexBuild&& other) noexcept {
        abandon();
        run_ = std::move(other.run_);
        largestIndexed_ = other.largestIndexed_;
        return *this;
    }

    // For builds from now on (kLargestIndexedText unless set).
    void setLargestIndexedText(std::uint64_t bytes) { largestIndexed_ = bytes; }

    // Starts indexing the records `data` holds now, unless an index of its
    // content is being built or waits to be taken. An index kept in a file that
    // was made from the very file `data` was read from is read instead; a kept
    // index that was not is removed. False when no thread could be started.
    bool start(const RecordList& data, const std::optional<KeptIndex>& kept = std::nullopt);
    // The finished index of `data`'s content, once there is one; it may lack the
    // records appended since the build started.
    std::optional<ScoreIndex> take(const RecordList& data);
    // Waits until the running build, if any, has finished.
    void wait();
    // Waits until the running build, if any, has finished or `longest` has
    // passed; whether it has finished.
    bool waitFor(std::chrono::nanoseconds longest);
    // The question hashes of `data`'s content, made first by a build of a large
    // memory, once they are there; they may lack the records appended since.
    // They stay valid until the index is taken or the build let go.
    const QuestionHashes* hashes(const RecordList& data) const;
    // Waits for the question hashes of `data` while they are being made: a scan
    // meanwhile would share the processor with them, and they take one pass
    // over the lines, about as long as a scan alone. From the second call on,
    // also for their holders' lists. Then as hashes().
    const QuestionHashes* waitForHashes(const RecordList& data);
    // Whether the question hashes' holders are listed (QuestionHashes::listHolders),
    // which the build does right after making them.
    bool hashHoldersListed() const {
        return run_ && run_->holdersListed.load(std::memory_order_acquire);
    }
    // Whether the running build is making the question hashes now.
    bool isMakingHashes() const;
    // Waits until the running build has made its question hashes (or given them
    // up, or finished), or `longest` has passed; with `listed`, until it has
    // also listed their holders.
    void waitForHashesAtMost(std::chrono::nanoseconds longest, bool listed = false);
    // Whether a build's thread is at work.
    bool isRunning() const { return run_ && !run_->done.load(std::memory_order_acquire); }
    // Whether a build of `data`'s content is running or waits to be taken.
    bool isOf(const RecordList& data) const;
    // Whether the running build reads a kept index rather than indexing.
    bool isReading() const { return run_ && run_->reading.load(std::memory_order_acquire); }
    // How long the running build would still take with the processor to itself,
    // judged by how fast it has gone so far; none before it has gone far enough
    // to tell, when a kept index is read for longer than foreseen, or when
    // there is no build.
    std::optional<std::chrono::nanoseconds> timeLeft() const;
    // A turn scanned while the build ran. The build runs only on processor time
    // that nothing else wants for the first two such turns; when more keep
    // coming, it takes a share of it, or those turns would never have the index.
    // Turns through the question hashes take a few milliseconds at most, and a
    // share would make each of them slower: beside them the build goes on in
    // the time they leave, and a person's pauses between turns leave plenty.
    void turnScanned();

private:
    // Stays where it is while the build is moved: the list's guard points to it.
    struct Run final : BuildProgress {
        bool goOn() override;
        void advanced(std::size_t records, std::size_t words, std::size_t distinctWords) override;

        const RecordList* data = nullptr;
        std::uint64_t generation = 0;
        // The list calls back before it moves its lines (see RecordList::StorageGuard).
        bool guarded = false;
        // The list's content was replaced or is gone: nothing here is of use.
        bool abandoned = false;
        std::atomic<bool> stop{false};
        int turnsScanned = 0;
        int hashTurns = 0;
        // The niceness the build is to take a share at, once turns keep coming.
        static constexpr int kNoHurry = -100;
        std::atomic<int> hurry{kNoHurry};
        std::atomic<bool> done{false};
        // The question hashes are being made, or are there.
        std::atomic<bool> makingHashes{false};
        std::atomic<bool> hashesReady{false};
        std::atomic<bool> holdersListed{false};
        QuestionHashes hashes;
        // The processor time the build's thread spent on them.
        std::atomic<std::int64_t> hashingNanos{0};
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        // How far the build has gone: the records and words indexed, the
        // distinct words met on all its threads, and the processor time taken.
        std::size_t records = 0;
        std::atomic<std::size_t> recordsIndexed{0};
        std::atomic<std::size_t> wordsIndexed{0};
        std::atomic<std::size_t> distinctWords{0};
        std::atomic<std::int64_t> indexingNanos{0};
        bool built = false;
        // No index is made of this content: it is too large (the question hashes
        // serve it), or memory ran out. The run is kept for its hashes.
        bool noIndex = false;
        std::uint64_t largestIndexed = kLargestIndexedText;
        // Reads a kept index, at full priority, from `started` on, for about
        // `reading` (none when not known).
        std::atomic<bool> reading{false};
        std::chrono::steady_clock::time_point started;
        std::chrono::nanoseconds readingTakes{0};
        ScoreIndex index;
        std::thread thread;
    };
    // What the build's thread does: the question hashes, then the index, built
    // or read.
    static void work(Run& run, RecordSpan lines, const std::optional<KeptIndex>& kept);
    // Removes the kept index file, which the run no longer reads.
    static void dropKeptIndex(Run& run, const KeptIndex& kept);
    static void onStorageMoving(Run& run, bool contentStays);
    static void finish(Run& run);
    void abandon();

    std::unique_ptr<Run> run_;
    std::uint64_t largestIndexed_ = kLargestIndexedText;
};

} // namespace ilvea
