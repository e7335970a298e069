#include "search/searcher.h"

#include "knowledge/record_list.h"
#include "knowledge/tuning.h"
#include "search/hashes_build.h"
#include "search/question_hashes.h"
#include "search/scan_walk.h"

#include <algorithm>
#include <atomic>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ilvea {

struct Searcher::Impl {
    Walk walk = Walk::Automatic;
    HashesBuild build;
    // A Hashes walk's own question hashes, and the content they are of.
    QuestionHashes ownHashes;
    std::optional<std::uint64_t> ownHashesOf;
    // Automatic turns have asked for the hashes of the current content before.
    bool hashedTurnBefore = false;

    bool walksOwnHashes() const { return walk == Walk::Hashes || walk == Walk::HashesBeforeLists; }

    const QuestionHashes& hashesMadeNow(const RecordList& data) {
        if (ownHashesOf != data.generation()) {
            const std::atomic<bool> never{false};
            ownHashes.build(data.span(), never);
            ownHashes.listHolders(never);
            ownHashesOf = data.generation();
        }
        return ownHashes;
    }

    // The hashes an automatic turn walks, with whether their holders are
    // listed; null when it scans.
    const QuestionHashes* automaticHashes(const RecordList& data, bool& listed) {
        if (data.size() < tuning::kHashedFrom)
            return nullptr;
        if (!build.isOf(data)) {
            hashedTurnBefore = false;
            if (!build.start(data))
                return nullptr;
        }
        // The first turn takes the hashes as soon as they are there; later ones
        // also wait for their holders' lists, which take a fraction of the
        // hashes' time: a walk beside the listing shares the processor with it
        // and passes over every record's hashes.
        build.waitWhileBusy(std::exchange(hashedTurnBefore, true));
        if (QuestionHashes* ready = build.readyHashes(data)) {
            // Records learnt since the hashes were made are scanned, until there
            // are enough of them to be hashed too.
            if (data.size() - ready->size() >= tuning::kRehashedTail)
                ready->extend(data.span());
            listed = true;
            return ready;
        }
        listed = false;
        return build.hashes(data);
    }
};

Searcher::Searcher() : impl_(std::make_unique<Impl>()) {}
Searcher::~Searcher() = default;
Searcher::Searcher(Searcher&&) noexcept = default;
Searcher& Searcher::operator=(Searcher&&) noexcept = default;
Searcher::Searcher(const Searcher& other) : impl_(std::make_unique<Impl>()) {
    impl_->walk = other.impl_->walk;
}
Searcher& Searcher::operator=(const Searcher& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>();
        impl_->walk = other.impl_->walk;
    }
    return *this;
}

void Searcher::setWalk(Walk walk) {
    impl_->walk = walk;
}

void Searcher::prepare(RecordList& records, std::chrono::nanoseconds loading) {
    if (impl_->walk != Walk::Automatic || records.size() < tuning::kHashedFrom ||
        impl_->build.isOf(records))
        return;
    // Appends that find no room would have to wait for the build.
    records.reserveMore(tuning::kRoomLines, tuning::kRoomBytes);
    impl_->hashedTurnBefore = false;
    if (!impl_->build.start(records) || loading.count() == 0)
        return;
    // The greeting waits for the hashes twice as long as the load took, so that
    // neither it nor the first turn comes much later than the other; but
    // never much later after the load began than a user would notice, which a
    // slow load (a cold disk) would otherwise push it to.
    using std::chrono::nanoseconds;
    const nanoseconds twiceTheLoad =
        std::max<nanoseconds>(2 * loading, tuning::kShortestHeadStart - loading);
    const nanoseconds latest = std::min<nanoseconds>(
        tuning::kLatestGreeting,
        tuning::kLatestGreetingBase +
            nanoseconds(static_cast<std::int64_t>(tuning::kLatestGreetingNanosPerRecord *
                                                  static_cast<double>(records.size()))));
    impl_->build.waitWhileBusy(true, std::min(twiceTheLoad, latest - loading));
}

void Searcher::score(const RecordList& data, const Query& query, std::uint32_t first,
                     std::uint32_t end, BestRecords& best) {
    Impl& s = *impl_;
    bool listed = true;
    const QuestionHashes* hashes = nullptr;
    if (s.walksOwnHashes()) {
        hashes = &s.hashesMadeNow(data);
        listed = s.walk == Walk::Hashes;
    } else if (s.walk == Walk::Automatic) {
        hashes = s.automaticHashes(data, listed);
    }
    // The lines still read from the file's pages are copied aside once the
    // build is over, and between turns: beside either, both would take twice as long.
    const HashesBuild::Phase phase = s.build.phase();
    if (phase != HashesBuild::Phase::Making && phase != HashesBuild::Phase::Listing)
        data.copyFilePagesSoon();
    struct HeldCopying {
        const RecordList& data;
        explicit HeldCopying(const RecordList& list) : data(list) {
            data.holdFilePageCopying(true);
        }
        ~HeldCopying() { data.holdFilePageCopying(false); }
        HeldCopying(const HeldCopying&) = delete;
        HeldCopying& operator=(const HeldCopying&) = delete;
    } held(data);
    if (end <= first)
        return;
    if (hashes)
        scoring::scoreThroughHashes(data, *hashes, listed, query, first, end, best);
    else
        scoring::scoreByScanning(data, query, first, end, best);
}

void Searcher::release() {
    impl_->build.abandon();
    impl_->ownHashes = QuestionHashes();
    impl_->ownHashesOf.reset();
#if defined(__GLIBC__)
    // Much of it lies in the heap, which would otherwise keep it for the process.
    malloc_trim(0);
#endif
}

void Searcher::waitUntilIdle() {
    impl_->build.waitWhileBusy(true);
}

} // namespace ilvea
