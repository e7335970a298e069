// The searcher on its own, over a small memory whose scores are worked out by
// hand from the scoring rule: every walk finds the same best records; and over
// large ones while its index is made aside, replaced, released and learnt into.

#include "knowledge/record_list.h"
#include "search/score_rule.h"
#include "search/searcher.h"
#include "support/walk_names.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// Input "how old are you " (16 bytes), subject "s=bio.sbj":
//   0: how old are you (40) + subject (6), question text as long as the input: 46
//   1: are you (20), question text 3 bytes shorter (-5): 15
//   2: how old (20) + "$v" (1), 5 bytes longer (-5): 16
//   3: are you old (30) + subject (6), 3 bytes shorter (-5): 31
//   4: how old are you (40) + subject (6), 10 bytes longer (-5): 41
//   5: as record 0: 46
RecordList workedMemory() {
    RecordList data;
    for (const char* line :
         {"how old are you s=bio.sbj ~ i am 19", "who are you ~ i am ilvea",
          "how old is the moon ~ old $v", "are you old s=bio.sbj ~ x",
          "how old are you ~ ask me s=bio.sbj", "how old are you s=bio.sbj ~ i am 19"})
        data.append(line);
    return data;
}

Query workedQuery() {
    Query query;
    for (const char* word : {"how", "old", "are", "you"})
        query.words.push_back({word, score_rule::kPointsPerWord});
    query.subject = "s=bio.sbj";
    query.inputLength = 16;
    return query;
}

class SearcherWalks : public testing::TestWithParam<Searcher::Walk> {};

INSTANTIATE_TEST_SUITE_P(Walks, SearcherWalks,
                         testing::Values(Searcher::Walk::Automatic, Searcher::Walk::Scan,
                                         Searcher::Walk::Hashes),
                         [](const testing::TestParamInfo<Searcher::Walk>& info) {
                             return nameOf(info.param);
                         });

TEST_P(SearcherWalks, FindsTheWorkedBestRecordsOnEveryTurn) {
    const RecordList data = workedMemory();
    Searcher searcher;
    searcher.setWalk(GetParam());
    for (int turn = 0; turn < 3; ++turn) {
        BestRecords best;
        searcher.score(data, workedQuery(), 0, static_cast<std::uint32_t>(data.size()), best);
        EXPECT_EQ(best.best, 46) << "turn " << turn;
        EXPECT_EQ(best.records, (std::vector<std::uint32_t>{0, 5})) << "turn " << turn;
    }
}

TEST_P(SearcherWalks, ScoresOnlyTheGivenRange) {
    const RecordList data = workedMemory();
    Searcher searcher;
    searcher.setWalk(GetParam());
    BestRecords best;
    searcher.score(data, workedQuery(), 1, 5, best);
    EXPECT_EQ(best.best, 41);
    EXPECT_EQ(best.records, (std::vector<std::uint32_t>{4}));
}

TEST_P(SearcherWalks, KeepsTheRecordsAlreadyAtTheBestScore) {
    const RecordList data = workedMemory();
    Searcher searcher;
    searcher.setWalk(GetParam());
    BestRecords best;
    best.consider(99, 41);
    searcher.score(data, workedQuery(), 1, 5, best);
    EXPECT_EQ(best.best, 41);
    EXPECT_EQ(best.records, (std::vector<std::uint32_t>{99, 4}));
}

TEST_P(SearcherWalks, ATurnWithNoRecordsToScoreFindsNone) {
    const RecordList data = workedMemory();
    Searcher searcher;
    searcher.setWalk(GetParam());
    BestRecords best;
    searcher.score(data, workedQuery(), 5, 3, best);
    EXPECT_EQ(best.records, std::vector<std::uint32_t>{});
}

// Large enough to be hashed aside, and for the hashing to be still at work
// while the list changes under it.
RecordList manyRecords(std::size_t count) {
    RecordList data;
    for (std::size_t k = 0; k < count; ++k)
        data.append("how are you number " + std::to_string(k % 977) + " today ~ fine " +
                    std::to_string(k));
    data.append("how old are you s=bio.sbj ~ i am 19");
    return data;
}

BestRecords scanned(const RecordList& data, std::uint32_t end) {
    Searcher scan;
    scan.setWalk(Searcher::Walk::Scan);
    BestRecords best;
    scan.score(data, workedQuery(), 0, end, best);
    return best;
}

void expectScannedResults(Searcher& searcher, const RecordList& data, const char* when) {
    const auto end = static_cast<std::uint32_t>(data.size());
    BestRecords best;
    searcher.score(data, workedQuery(), 0, end, best);
    const BestRecords expected = scanned(data, end);
    EXPECT_EQ(best.best, expected.best) << when;
    EXPECT_EQ(best.records, expected.records) << when;
}

// Appends that outgrow the room left for them wait for the hashing, which goes
// on reading the lines it started with; what was appended meanwhile is scanned,
// and once there is much of it, hashed too.
TEST(Searcher, LinesLearntDuringAndAfterTheHashingAreFound) {
    RecordList data = manyRecords(300000);
    Searcher searcher;
    searcher.prepare(data, std::chrono::milliseconds(1));
    for (int k = 0; k < 200000; ++k)
        data.append("how old are you s=bio.sbj ~ learnt " + std::to_string(k));
    expectScannedResults(searcher, data, "first turn");
    expectScannedResults(searcher, data, "second turn");
    // A long session learns a record a turn.
    for (int turn = 0; turn < 3; ++turn) {
        data.append("how old are you ~ learnt on turn " + std::to_string(turn));
        expectScannedResults(searcher, data, "learning turn");
    }
}

// The hashing stops when the lines it reads are replaced or go away, and the
// searcher carries on with whatever comes next; the list outlives a searcher
// that is dropped mid-way.
TEST(Searcher, TheHashingStopsWhenItsLinesAreReplacedOrGone) {
    Searcher searcher;
    {
        RecordList gone = manyRecords(300000);
        searcher.prepare(gone, std::chrono::milliseconds(0));
    }
    RecordList data = manyRecords(300000);
    searcher.prepare(data, std::chrono::milliseconds(0));
    data = manyRecords(200000);
    searcher.prepare(data, std::chrono::milliseconds(0));
    expectScannedResults(searcher, data, "after the replacement");
    data = workedMemory();
    expectScannedResults(searcher, data, "after a small memory came");

    RecordList outlives = manyRecords(300000);
    {
        Searcher dropped;
        dropped.prepare(outlives, std::chrono::milliseconds(0));
    }
    outlives = workedMemory();
    outlives.append("how old are you ~ still here");
    EXPECT_EQ(outlives.size(), 7u);
}

// Released (while the memory editor has the memory), the searcher makes its
// index again for the next turn, mid-way or not.
TEST(Searcher, ReleasedItFindsTheSameRecordsAfterwards) {
    RecordList data = manyRecords(300000);
    Searcher searcher;
    searcher.prepare(data, std::chrono::milliseconds(0));
    searcher.release();
    expectScannedResults(searcher, data, "released mid-way");
    searcher.waitUntilIdle();
    searcher.release();
    data.append("how old are you ~ learnt while released");
    expectScannedResults(searcher, data, "released when ready");
}

} // namespace
} // namespace ilvea
