// The planner on its own, over a small memory whose scores are worked out by hand
// from the scoring rule: every walk finds the same best records, and turns over
// new content scan while its index is built aside.

#include "knowledge/record_list.h"
#include "search/planner.h"
#include "search/score_index.h"
#include "search/score_rule.h"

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

std::string nameOf(Planner::Walk walk) {
    switch (walk) {
    case Planner::Walk::Automatic:
        return "Automatic";
    case Planner::Walk::RecordLists:
        return "RecordLists";
    case Planner::Walk::WordCounts:
        return "WordCounts";
    case Planner::Walk::Scan:
        return "Scan";
    case Planner::Walk::Hashes:
        return "Hashes";
    case Planner::Walk::HashesBeforeLists:
        return "HashesBeforeLists";
    }
    return "Unknown";
}

class PlannerWalks : public testing::TestWithParam<Planner::Walk> {};

INSTANTIATE_TEST_SUITE_P(Walks, PlannerWalks,
                         testing::Values(Planner::Walk::Automatic, Planner::Walk::RecordLists,
                                         Planner::Walk::WordCounts, Planner::Walk::Scan,
                                         Planner::Walk::Hashes, Planner::Walk::HashesBeforeLists),
                         [](const testing::TestParamInfo<Planner::Walk>& info) {
                             return nameOf(info.param);
                         });

TEST_P(PlannerWalks, FindsTheWorkedBestRecordsOnEveryTurn) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    planner.setWalk(GetParam());
    for (int turn = 0; turn < 3; ++turn) {
        BestRecords best;
        planner.score(index, data, workedQuery(), 0, static_cast<std::uint32_t>(data.size()), best);
        EXPECT_EQ(best.best, 46) << "turn " << turn;
        EXPECT_EQ(best.records, (std::vector<std::uint32_t>{0, 5})) << "turn " << turn;
    }
}

TEST_P(PlannerWalks, ScoresOnlyTheGivenRange) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    planner.setWalk(GetParam());
    BestRecords best;
    planner.score(index, data, workedQuery(), 1, 5, best);
    EXPECT_EQ(best.best, 41);
    EXPECT_EQ(best.records, (std::vector<std::uint32_t>{4}));
}

TEST_P(PlannerWalks, KeepsTheRecordsAlreadyAtTheBestScore) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    planner.setWalk(GetParam());
    BestRecords best;
    best.consider(99, 41);
    planner.score(index, data, workedQuery(), 1, 5, best);
    EXPECT_EQ(best.best, 41);
    EXPECT_EQ(best.records, (std::vector<std::uint32_t>{99, 4}));
}

TEST(Planner, TurnsOverNewContentScanUntilTheIndexBuiltAsideIsReady) {
    RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    BestRecords best;
    planner.score(index, data, workedQuery(), 0, 6, best);
    EXPECT_EQ(index.indexedCount(), 0u);
    planner.waitForIndex();
    planner.score(index, data, workedQuery(), 0, 6, best);
    EXPECT_EQ(index.indexedCount(), 6u);

    // Appended records join the index on the next turn.
    data.append("how old are you s=bio.sbj ~ 20");
    planner.score(index, data, workedQuery(), 0, 7, best);
    EXPECT_EQ(index.indexedCount(), 7u);

    // A reloaded list is new content again.
    const RecordList reloaded = data;
    planner.score(index, reloaded, workedQuery(), 0, 7, best);
    EXPECT_FALSE(index.isOf(reloaded));
    planner.waitForIndex();
    planner.score(index, reloaded, workedQuery(), 0, 7, best);
    EXPECT_TRUE(index.isOf(reloaded));
    EXPECT_EQ(index.indexedCount(), 7u);
}

TEST(Planner, ATurnWithNoRecordsToScoreStillDecidesForTheNext) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    BestRecords best;
    planner.score(index, data, workedQuery(), 5, 3, best);
    EXPECT_EQ(index.indexedCount(), 0u);
    planner.waitForIndex();
    planner.score(index, data, workedQuery(), 5, 3, best);
    EXPECT_EQ(index.indexedCount(), 6u);
    EXPECT_EQ(best.records, std::vector<std::uint32_t>{});
}

// Large enough that the build is still running while the list changes under it.
RecordList manyRecords(std::size_t count) {
    RecordList data;
    for (std::size_t k = 0; k < count; ++k)
        data.append("how are you number " + std::to_string(k % 977) + " today ~ fine " +
                    std::to_string(k));
    data.append("how old are you s=bio.sbj ~ i am 19");
    return data;
}

BestRecords scanned(const RecordList& data, std::uint32_t end) {
    ScoreIndex unused;
    Planner scan;
    scan.setWalk(Planner::Walk::Scan);
    BestRecords best;
    scan.score(unused, data, workedQuery(), 0, end, best);
    return best;
}

// Appends that outgrow the room left for them wait for the build, which goes on
// reading the lines it started with; what was appended meanwhile joins the index.
TEST(Planner, LinesLearntDuringTheBuildJoinTheIndexTakenOver) {
    RecordList data = manyRecords(300000);
    ScoreIndex index;
    Planner planner;
    planner.prepare(index, data);
    for (int k = 0; k < 200000; ++k)
        data.append("how old are you s=bio.sbj ~ learnt " + std::to_string(k));
    planner.waitForIndex();
    BestRecords best;
    const auto end = static_cast<std::uint32_t>(data.size());
    planner.score(index, data, workedQuery(), 0, end, best);
    EXPECT_EQ(index.indexedCount(), data.size());
    const BestRecords expected = scanned(data, end);
    EXPECT_EQ(best.best, expected.best);
    EXPECT_EQ(best.records, expected.records);
}

// The build stops when the lines it reads are replaced or go away, and the
// planner carries on with whatever comes next; the list outlives a planner
// that is dropped mid-build.
TEST(Planner, ABuildStopsWhenItsLinesAreReplacedOrGone) {
    Planner planner;
    ScoreIndex index;
    {
        RecordList gone = manyRecords(300000);
        planner.prepare(index, gone);
    }
    RecordList data = manyRecords(300000);
    planner.prepare(index, data);
    data = workedMemory();
    planner.prepare(index, data);
    planner.waitForIndex();
    BestRecords best;
    planner.score(index, data, workedQuery(), 0, 6, best);
    EXPECT_TRUE(index.isOf(data));
    EXPECT_EQ(best.records, scanned(data, 6).records);

    RecordList outlives = manyRecords(300000);
    {
        Planner dropped;
        ScoreIndex unused;
        dropped.prepare(unused, outlives);
    }
    outlives = workedMemory();
    outlives.append("how old are you ~ still here");
    EXPECT_EQ(outlives.size(), 7u);
}

// The index prepared right after a load, once built, is taken over by the very
// first turn, which then does not scan.
TEST(Planner, AnIndexPreparedAtTheLoadServesTheFirstTurnOnceBuilt) {
    RecordList data = manyRecords(300000);
    ScoreIndex index;
    Planner planner;
    planner.prepare(index, data);
    planner.waitForIndex();
    BestRecords best;
    const auto end = static_cast<std::uint32_t>(data.size());
    planner.score(index, data, workedQuery(), 0, end, best);
    EXPECT_TRUE(index.isOf(data));
    EXPECT_EQ(index.indexedCount(), data.size());
    const BestRecords expected = scanned(data, end);
    EXPECT_EQ(best.best, expected.best);
    EXPECT_EQ(best.records, expected.records);
}

// Keeping the index at exit waits for a build judged near its end, and the
// index it gives serves turns as the built one would.
TEST(Planner, TheIndexToKeepWaitsForABuildNearItsEnd) {
    RecordList data = manyRecords(300000);
    ScoreIndex index;
    Planner planner;
    planner.prepare(index, data);
    const ScoreIndex* kept = planner.finishedIndex(index, data, std::chrono::seconds(60));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->indexedCount(), data.size());
    const BestRecords expected = scanned(data, static_cast<std::uint32_t>(data.size()));
    BestRecords best;
    planner.score(index, data, workedQuery(), 0, static_cast<std::uint32_t>(data.size()), best);
    EXPECT_EQ(best.records, expected.records);
}

// A memory whose text is larger than the largest indexed is served by its
// question hashes alone, also after learning: no index is taken or kept.
TEST(Planner, AMemoryTooLargeToIndexIsServedByItsQuestionHashes) {
    RecordList data = manyRecords(300000);
    ScoreIndex index;
    Planner planner;
    planner.setLargestIndexedText(1 << 20);
    planner.prepare(index, data);
    planner.waitForIndex();
    for (int turn = 0; turn < 3; ++turn) {
        const auto end = static_cast<std::uint32_t>(data.size());
        BestRecords best;
        planner.score(index, data, workedQuery(), 0, end, best);
        const BestRecords expected = scanned(data, end);
        EXPECT_EQ(best.best, expected.best) << "turn " << turn;
        EXPECT_EQ(best.records, expected.records) << "turn " << turn;
        data.append("how old are you s=bio.sbj ~ learnt on turn " + std::to_string(turn));
    }
    EXPECT_EQ(index.indexedCount(), 0u);
    EXPECT_EQ(planner.finishedIndex(index, data, std::chrono::seconds(60)), nullptr);
}

TEST(Planner, AForcedScanNeverBuildsTheIndex) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    planner.setWalk(Planner::Walk::Scan);
    for (int turn = 0; turn < 3; ++turn) {
        BestRecords best;
        planner.score(index, data, workedQuery(), 0, 6, best);
        EXPECT_EQ(best.records, (std::vector<std::uint32_t>{0, 5}));
    }
    EXPECT_EQ(index.indexedCount(), 0u);
}

TEST(Planner, AForcedIndexWalkBuildsTheIndexOnTheFirstTurn) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    planner.setWalk(Planner::Walk::RecordLists);
    BestRecords best;
    planner.score(index, data, workedQuery(), 0, 6, best);
    EXPECT_EQ(index.indexedCount(), 6u);
}

TEST(ScoreRule, TheLengthPenaltyAllowsOneByteEitherWay) {
    EXPECT_EQ(score_rule::lengthPenalty(16, 15), 0);
    EXPECT_EQ(score_rule::lengthPenalty(16, 16), 0);
    EXPECT_EQ(score_rule::lengthPenalty(16, 17), 0);
    EXPECT_EQ(score_rule::lengthPenalty(16, 14), -5);
    EXPECT_EQ(score_rule::lengthPenalty(16, 18), -5);
    EXPECT_EQ(score_rule::lengthPenalty(0, 4000000000u), -5);
}

TEST(ScoreRule, FromTheFifthRecordTheSubjectCountsOnceAndOncePerHistorySlot) {
    EXPECT_EQ(score_rule::kHistorySlots, 5u);
    EXPECT_EQ(score_rule::kFullSubjectBonus, 6);
}

} // namespace
} // namespace ilvea
