#include "search/searcher.h"

#include "knowledge/record_list.h"
#include "knowledge/tuning.h"
#include "search/hash_walk.h"
#include "search/hashes_build.h"
#include "search/question_hashes.h"
#include "search/scan.h"
#include "search/score_rule.h"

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
    // Every turn's second half is walked on it.
    KeptThread second;
    // A Hashes walk's own question hashes, and the content they are of.
    QuestionHashes ownHashes;
    std::optional<std::uint64_t> ownHashesOf;
    const QuestionHashes& hashesMadeNow(const RecordList& data) {
        if (ownHashesOf != data.generation()) {
            const std::atomic<bool> never{false};
            ownHashes.build(data.span(), never);
            ownHashesOf = data.generation();
        }
        return ownHashes;
    }

    // Whether an automatic turn walks hashes of `data`, whose build is then
    // under way or done (started now when it was due).
    bool hashing(const RecordList& data) {
        return data.size() >= tuning::kHashedFrom && (build.isOf(data) || build.start(data));
    }

    // The hashes an automatic turn walks; null when it scans.
    QuestionHashes* automaticHashes(const RecordList& data) {
        if (!hashing(data))
            return nullptr;
        // A scan meanwhile would share the processor with the making, and
        // take about as long.
        build.waitWhileMaking();
        QuestionHashes* ready = build.readyHashes(data);
        // Records learnt since the hashes were made are scanned, until there
        // are enough of them to be hashed too.
        if (ready && data.size() - ready->size() >= tuning::kRehashedTail)
            ready->extend(data.span());
        return ready;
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
    impl_->build.waitWhileMaking(std::min(twiceTheLoad, latest - loading));
}

BestRecords Searcher::scoreTurn(const RecordList& records, const Query& query,
                                const std::array<std::string, 6>& history, std::size_t end) {
    const ScoreRule rule(query);
    BestRecords best;
    const std::size_t early = std::min(end, score_rule::kHistorySlots);
    for (std::size_t record = 0; record < early; ++record)
        best.consider(static_cast<std::uint32_t>(record),
                      rule.earlyScore(records[record], record, history));
    // From there on every history slot holds the current subject.
    scoreWith(records, rule, static_cast<std::uint32_t>(score_rule::kHistorySlots),
              static_cast<std::uint32_t>(end), best);
    return best;
}

void Searcher::score(const RecordList& records, const Query& query, std::uint32_t first,
                     std::uint32_t end, BestRecords& best) {
    scoreWith(records, ScoreRule(query), first, end, best);
}

void Searcher::scoreWith(const RecordList& data, const ScoreRule& rule, std::uint32_t first,
                         std::uint32_t end, BestRecords& best) {
    Impl& s = *impl_;
    // Decided on every turn, even one with no records to score: what the next
    // turn does depends on it.
    const QuestionHashes* hashes = s.walk == Walk::Hashes      ? &s.hashesMadeNow(data)
                                   : s.walk == Walk::Automatic ? s.automaticHashes(data)
                                                               : nullptr;
    if (end <= first)
        return;
    if (hashes)
        scoreThroughHashes(data, *hashes, rule, first, end, best, &s.second);
    else
        scoreByScanning(data, rule, first, end, best, &s.second);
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

bool Searcher::readyForTurn(const RecordList& records) {
    Impl& s = *impl_;
    return s.walk != Walk::Automatic || !s.hashing(records) ||
           s.build.phase() != HashesBuild::Phase::Making;
}

void Searcher::waitUntilIdle() {
    impl_->build.waitWhileMaking();
}

} // namespace ilvea
