// The planner on its own, over a small memory whose scores are worked out by hand
// from the scoring rule: every walk finds the same best records, and the first
// turn over new content scans instead of building the index.

#include "knowledge/record_list.h"
#include "search/planner.h"
#include "search/score_index.h"
#include "search/score_rule.h"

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
    }
    return "Unknown";
}

class PlannerWalks : public testing::TestWithParam<Planner::Walk> {};

INSTANTIATE_TEST_SUITE_P(Walks, PlannerWalks,
                         testing::Values(Planner::Walk::Automatic, Planner::Walk::RecordLists,
                                         Planner::Walk::WordCounts, Planner::Walk::Scan),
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

TEST(Planner, TheFirstTurnOverNewContentScansAndTheNextBuildsTheIndex) {
    RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    BestRecords best;
    planner.score(index, data, workedQuery(), 0, 6, best);
    EXPECT_EQ(index.indexedCount(), 0u);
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
    planner.score(index, reloaded, workedQuery(), 0, 7, best);
    EXPECT_TRUE(index.isOf(reloaded));
}

TEST(Planner, ATurnWithNoRecordsToScoreStillDecidesForTheNext) {
    const RecordList data = workedMemory();
    ScoreIndex index;
    Planner planner;
    BestRecords best;
    planner.score(index, data, workedQuery(), 5, 3, best);
    EXPECT_EQ(index.indexedCount(), 0u);
    planner.score(index, data, workedQuery(), 5, 3, best);
    EXPECT_EQ(index.indexedCount(), 6u);
    EXPECT_EQ(best.records, std::vector<std::uint32_t>{});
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
