#include "search/planner.h"

#include "knowledge/record_list.h"
#include "search/cursor.h"
#include "search/record_list_walk.h"
#include "search/scan_walk.h"
#include "search/score_index.h"
#include "search/score_rule.h"
#include "search/word_count_walk.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ilvea {

namespace {

using scoring::Cursor;
using scoring::scoreByScanning;
using scoring::scoreByWordCounts;
using scoring::scoreStream;
using scoring::scoreThroughHashes;

// What counting one word's bit table for 64 records costs, against testing one
// record against one list, as measured on generated memories (about 11 to 5).
constexpr std::size_t kCountingCost = 11;
constexpr std::size_t kListCost = 5;

} // namespace

Planner::Way Planner::chooseWay(ScoreIndex& index, const RecordList& data) {
    if (walk_ == Walk::Scan)
        return Way::Scan;
    if (walksOwnHashes())
        return Way::Hashes;
    if (walk_ != Walk::Automatic || index.isOf(data) || tookBuiltIndex(index, data))
        return Way::Index;
    if (index.indexedCount() > 0)
        index = ScoreIndex(); // of content that is gone: its memory is better used by the build
    // Without a thread of its own the index is built in this turn.
    if (!build_.start(data))
        return Way::Index;
    if (build_.waitForHashes(data))
        return Way::Hashes;
    // A build nearly done is waited for, when that looks quicker than a scan; but
    // only for as long as a scan would take, for the look may be wrong (a disk
    // slower than it was during the load, say).
    if (waitingIsQuicker(data.size()) && build_.waitFor(scanTime(data.size())) &&
        tookBuiltIndex(index, data))
        return Way::Index;
    build_.turnScanned();
    return Way::Scan;
}

const QuestionHashes& Planner::ownHashes(const RecordList& data) {
    if (ownHashesOf_ != data.generation()) {
        const std::atomic<bool> never{false};
        ownHashes_.build(data.span(), never);
        ownHashes_.listHolders(never);
        ownHashesOf_ = data.generation();
    }
    return ownHashes_;
}

bool Planner::tookBuiltIndex(ScoreIndex& index, const RecordList& data) {
    std::optional<ScoreIndex> built = build_.take(data);
    if (built)
        index = std::move(*built);
    return built.has_value();
}

std::chrono::nanoseconds Planner::scanTime(std::size_t records) const {
    return std::chrono::nanoseconds(
        static_cast<std::int64_t>(scanNanosPerRecord_ * static_cast<double>(records)));
}

bool Planner::waitingIsQuicker(std::size_t records) const {
    if (scanNanosPerRecord_ <= 0)
        return false;
    const std::optional<std::chrono::nanoseconds> left = build_.timeLeft();
    if (!left)
        return false;
    // Such a turn takes no longer than a scan, and spares the turns after it a
    // scan each. The time left is judged up to two fifths short near the end of
    // a build, so only a build judged well within a scan's time is waited for.
    constexpr double kWithinAScan = 0.7;
    return static_cast<double>(left->count()) <
           kWithinAScan * static_cast<double>(scanTime(records).count());
}

void Planner::giveIndexAHeadStart(std::chrono::nanoseconds loading, std::size_t records) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    // The question hashes of a large memory take two to three times as long as
    // its load (which reads no more than the file's pages), and the first turn
    // waits for them: the greeting waits twice as long as the load, or until a
    // fifth of a second after a short load began, so that neither it nor the
    // first turn comes much later than the other; but never later after the
    // load began than a quarter of a second at a million records, rising to
    // 1.1 s at ten million, which a slow load (a cold disk, memory the system
    // must first find) would otherwise push the greeting far beyond. Their
    // holders are listed meanwhile, so that the first turn need not walk
    // beside the listing.
    if (build_.isMakingHashes()) {
        const nanoseconds twiceTheLoad =
            std::max<nanoseconds>(2 * loading, milliseconds(200) - loading);
        constexpr nanoseconds kLatestBase = milliseconds(155);
        constexpr double kLatestNanosPerRecord = 95;
        const nanoseconds latest = std::min<nanoseconds>(
            milliseconds(1100),
            kLatestBase + nanoseconds(static_cast<std::int64_t>(kLatestNanosPerRecord *
                                                                static_cast<double>(records))));
        const nanoseconds untilTheLatest = latest - loading;
        build_.waitForHashesAtMost(std::min(twiceTheLoad, untilTheLatest), true);
        return;
    }
    // Else as long again as the load took, up to a tenth of a second, for a
    // build; for a kept index being read, which takes one to two loads' time
    // when first read, twice as long, up to a quarter of a second. A greeting
    // that late goes unnoticed, and the first turn is more often spared a
    // scan. A slow load is not doubled by much.
    if (build_.isReading())
        build_.waitFor(std::min<std::chrono::nanoseconds>(2 * loading, milliseconds(250)));
    else
        build_.waitFor(std::min<std::chrono::nanoseconds>(loading, milliseconds(100)));
}

void Planner::dropIndex(ScoreIndex& index) {
    build_ = IndexBuild();
    index = ScoreIndex();
#if defined(__GLIBC__)
    // Much of it lies in the heap, which would otherwise keep it for the process.
    malloc_trim(0);
#endif
}

const ScoreIndex* Planner::finishedIndex(ScoreIndex& index, const RecordList& data,
                                         std::chrono::nanoseconds wait) {
    if (walk_ != Walk::Automatic)
        return nullptr;
    if (!index.isOf(data) && wait.count() > 0 && build_.isOf(data) && !build_.isReading()) {
        const std::optional<std::chrono::nanoseconds> left = build_.timeLeft();
        if (!left || *left <= wait)
            build_.waitFor(wait);
    }
    if (!index.isOf(data) && !tookBuiltIndex(index, data))
        return nullptr;
    index.sync(data);
    return &index;
}

void Planner::prepare(const ScoreIndex& index, RecordList& data,
                      const std::optional<KeptIndex>& kept) {
    if (walk_ != Walk::Automatic || index.isOf(data))
        return;
    // Appends that find no room would have to wait for the build.
    constexpr std::size_t kRoomLines = 4096;
    constexpr std::size_t kRoomBytes = 1 << 20;
    data.reserveMore(kRoomLines, kRoomBytes);
    build_.start(data, kept);
}

void Planner::score(ScoreIndex& index, const RecordList& data, const Query& query,
                    std::uint32_t first, std::uint32_t end, BestRecords& best) {
    // Decided, and the index brought up to date, on every turn, even one with no
    // records to score: what the next turn does depends on it.
    const Way way = chooseWay(index, data);
    // The lines still read from the file's pages are copied aside once the
    // build is over, and between turns: beside either, both would take twice as long.
    if (!build_.isRunning())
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
    if (way == Way::Index)
        index.sync(data);
    if (end <= first)
        return;
    if (way == Way::Hashes) {
        if (walksOwnHashes())
            scoreThroughHashes(data, ownHashes(data), walk_ == Walk::Hashes, query, first, end,
                               best);
        else
            scoreThroughHashes(data, *build_.hashes(data), build_.hashHoldersListed(), query, first,
                               end, best);
    } else if (way == Way::Scan) {
        const auto started = std::chrono::steady_clock::now();
        scoreByScanning(data, query, first, end, best);
        // Only a scan long enough to time tells what one costs.
        constexpr std::uint32_t kTimedFrom = 65536;
        if (end - first >= kTimedFrom)
            scanNanosPerRecord_ =
                static_cast<double>(
                    std::chrono::nanoseconds(std::chrono::steady_clock::now() - started).count()) /
                (end - first);
    } else
        scoreThroughIndex(index, data, query, first, end, best);
}

// Through the index, looking only at records that can still reach the best score.
void Planner::scoreThroughIndex(ScoreIndex& index, const RecordList& data, const Query& query,
                                std::uint32_t first, std::uint32_t end, BestRecords& best) {
    const std::size_t inputLength = query.inputLength;
    const std::string& subject = query.subject;

    // Every list such a record can gain points from: one per input word, "$v", and
    // the subject, which all history slots hold from there on.
    std::vector<Cursor> wordLists;
    for (const WordPoints& w : query.words)
        if (const std::span<const std::uint32_t> records = index.postings(data, w.word);
            !records.empty())
            wordLists.push_back({records, 0, w.points, index.bitsFor(data, w.word)});
    const std::span<const std::uint32_t> marked = index.markedRecords();
    const std::span<const std::uint32_t> subjectRecords =
        subject.empty() ? std::span<const std::uint32_t>()
                        : index.recordsContaining(data, subject, padded_);
    std::vector<Cursor> bonuses;
    std::int32_t bonusMax = 0;
    if (!marked.empty()) {
        bonuses.push_back({marked, 0, score_rule::kMarkerBonus});
        bonusMax += score_rule::kMarkerBonus;
    }
    if (!subject.empty()) {
        bonuses.push_back({subjectRecords, 0, score_rule::kFullSubjectBonus});
        bonusMax += score_rule::kFullSubjectBonus;
    }
    std::vector<Cursor> lists = wordLists;
    lists.insert(lists.end(), bonuses.begin(), bonuses.end());
    if (lists.empty())
        return;

    if (wordLists.empty()) {
        // No record holds a word of the input: the best any can do is both bonuses
        // without a length penalty, and such records all hold the subject and "$v".
        if (bonuses.size() == 2) {
            BestRecords both = best;
            scoreStream({index.markedRecordsContaining(data, subject, padded_)}, lists, first, end,
                        SIZE_MAX, 0, index, inputLength, both);
            if (both.best >= bonusMax) {
                best = std::move(both);
                return;
            }
        }
        std::vector<std::span<const std::uint32_t>> stream;
        for (const Cursor& cursor : bonuses)
            stream.push_back(cursor.records);
        scoreStream(stream, lists, first, end, SIZE_MAX, 0, index, inputLength, best);
        return;
    }

    // A first look at some records of the rarest word gives a score the winners
    // must reach at least.
    std::sort(wordLists.begin(), wordLists.end(),
              [](const Cursor& a, const Cursor& b) { return a.records.size() < b.records.size(); });
    BestRecords probe = best;
    scoreStream({wordLists.front().records}, lists, first, end, 2048, 0, index, inputLength, probe);
    // So do some of the subject's records: with a common word they often give a
    // score above what the bonuses alone give, which lets the walk count words.
    if (!subjectRecords.empty())
        scoreStream({subjectRecords}, lists, first, end, 2048, 0, index, inputLength, probe);
    const std::int32_t floor = probe.best;

    // A record holding only the most common words, whose points together stay below
    // that score, cannot win: only the other lists are walked.
    std::int32_t commonPoints = bonusMax;
    std::size_t essential = wordLists.size();
    while (essential > 0 && commonPoints + wordLists[essential - 1].points < floor)
        commonPoints += wordLists[--essential].points;
    std::vector<std::span<const std::uint32_t>> stream;
    std::size_t streamed = 0;
    for (std::size_t k = 0; k < essential; ++k) {
        stream.push_back(wordLists[k].records);
        streamed += wordLists[k].records.size();
    }
    // Records without any word can win only on their bonuses.
    if (bonusMax >= floor)
        for (const Cursor& cursor : bonuses) {
            stream.push_back(cursor.records);
            streamed += cursor.records.size();
        }

    // Counting goes over every record, 64 at a time, once for each word occurrence
    // with a bit table and once to pick the records that can win; the walk along
    // the lists tests each of their records against every list.
    const bool countingWorks = floor > bonusMax;
    bool count = false;
    switch (walk_) {
    case Walk::Automatic: {
        const std::size_t recordWords = (end - first) / 64 + 1;
        std::size_t countingCost = recordWords;
        for (const Cursor& w : wordLists)
            countingCost += static_cast<std::size_t>(w.points / score_rule::kPointsPerWord) *
                            (w.bits ? recordWords : w.records.size());
        count = countingWorks && countingCost * kCountingCost < streamed * lists.size() * kListCost;
        break;
    }
    case Walk::RecordLists:
    case Walk::Scan: // never here: these do without the index
    case Walk::Hashes:
    case Walk::HashesBeforeLists:
        break;
    case Walk::WordCounts:
        count = countingWorks;
        break;
    }
    if (count)
        scoreByWordCounts(wordLists, subjectRecords, marked, first, end, floor, index, inputLength,
                          best);
    else
        scoreStream(stream, lists, first, end, SIZE_MAX, floor, index, inputLength, best);
}

} // namespace ilvea
