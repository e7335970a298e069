#include "engine/normalise_input.h"
#include "engine/scoring.h"
#include "loaded_conversation.h"
#include "reference/literal_scoring.h"
#include "support/recording_host.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// Normalises the typed text and scores it, as a turn does. The literal scoring
// runs alongside on a copy and fills SCORE with every record's score; the
// program's scoring must collect exactly what it collects.
std::string scoreTurn(Conversation& c, reference::ScoreTable& SCORE, const char* typed,
                      test::RecordingHost& host) {
    std::string INPUT = normaliseInput(c, typed);
    Conversation literal = c;
    std::string literalINPUT = INPUT;
    test::RecordingHost literalHost;
    reference::resetLoadedScores(literal, SCORE);
    reference::scoreAndCollect(literal, SCORE, literalINPUT, literalHost);

    const std::size_t tracesBefore = host.traces.size();
    scoreAndCollect(c, INPUT, host);
    EXPECT_EQ(INPUT, literalINPUT);
    EXPECT_EQ(c.THERESULTS, literal.THERESULTS);
    EXPECT_EQ(c.TRACKSUBJECT, literal.TRACKSUBJECT);
    EXPECT_EQ(std::vector<std::string>(host.traces.begin() + tracesBefore, host.traces.end()),
              literalHost.traces);
    return INPUT;
}

TEST(Scoring, WorkedExampleOfTheHowOldRecord) {
    Conversation c = test::loadedConversation({"how old are you s=bio.sbj ~ i am 19"});
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    const std::string INPUT = scoreTurn(c, SCORE, "How old are you", host);
    EXPECT_EQ(INPUT, " how old are you  ");
    EXPECT_EQ(SCORE[0], 40);
    EXPECT_EQ(host.traces, (std::vector<std::string>{"processsing  how old are you ",
                                                     "how old are you s=bio.sbj ~ i am 19 40"}));
    EXPECT_EQ(c.THERESULTS, std::vector<std::string>{"how old are you s=bio.sbj ~ i am 19"});
}

TEST(Scoring, OneRecordAgainstOneInput) {
    const struct {
        const char* record;
        const char* typed;
        int score;
    } cases[] = {
        {"how old are you s=bio.sbj ~ i am 19", "how old are you?", 25},
        {"you ~ x", "you you you", 25},          // every occurrence counts; d = 9
        {"you you ~ x", "you", 5},               // counted once per input word; d = -3
        {"who are you ~ x", "who are y", 20},    // two bytes shorter: no penalty
        {"who are you ~ x", "who are", 15},      // four bytes shorter: penalty
        {"who are you ~ x", "who are you!", 15}, // longer: penalty
        {"abc ~ x $v", "abc", 11},               // "$v" counts anywhere, even in the answer
        {"$vabc ~ x", "zzz", 1},
        {"hello ~ this s=cut", "hello ~ this", 30}, // " s=" in the answer cuts there
        {"hello ~ this s=cut", "this", 5},          // answer words can match
        {"just text", "just text", -5},             // no "~": empty question text
        {"hello~world", "hello~world", -5},         // "~" without spaces: empty question text
        {"hello s=x.sbj p=cat.jpg ~ y", "hello", 10},
        {"hello p=cat.jpg s=x.sbj ~ y", "hello", 5}, // marker before s= is question text
        {"how\nold ~ x", "how\nold", 10},            // a line break inside a word belongs to it
        {"how old ~ x", "how\nold", 0},
        {"ok ~ x", "ok\t ok", 15}, // control bytes at a word's ends are trimmed away
        {"Hello ~ x", "Hello", 0}, // a capital in a record never matches
        {"ok ~ x", "", 0},
    };
    for (const auto& t : cases) {
        Conversation c = test::loadedConversation({t.record});
        test::RecordingHost host;
        reference::ScoreTable SCORE;
        scoreTurn(c, SCORE, t.typed, host);
        EXPECT_EQ(SCORE[0], t.score) << "record: " << t.record << " typed: " << t.typed;
    }
}

TEST(Scoring, SubjectAndHistoryBonusesFollowTheRecordIndex) {
    std::vector<std::string_view> records(8, "q s=bio.sbj ~ a");
    Conversation c = test::loadedConversation(records);
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "zzz", host); // a turn with no subject leaves all six slots empty
    c.SUBJECTS = "s=bio.sbj";
    scoreTurn(c, SCORE, "zzz", host);
    // 1 for SUBJECTS plus one per history slot already holding it; -5 for length.
    const int expected[] = {1, 2, 3, 4, 5, 6, 6, 6};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(SCORE[i], expected[i] - 5) << "index " << i;
    for (const std::string& slot : c.TRACKSUBJECT)
        EXPECT_EQ(slot, "s=bio.sbj");
}

TEST(Scoring, TheFirstRecordSeesTheOldHistoryShiftedByOne) {
    Conversation c = test::loadedConversation(
        {"q s=h0.sbj s=h4.sbj ~ a", "q s=h5.sbj ~ a", "q s=h2.sbj ~ a", "q s=h2.sbj ~ a"});
    c.TRACKSUBJECT = {"s=h0.sbj", "s=h1.sbj", "s=h2.sbj", "s=h3.sbj", "s=h4.sbj", "s=h5.sbj"};
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "q", host);
    EXPECT_EQ(SCORE[0], 10 + 2); // slots 1..5 hold h0..h4
    EXPECT_EQ(SCORE[1], 10);     // h5 was shifted out before anything was tested
    EXPECT_EQ(SCORE[2], 10 + 1); // slots 1..5 hold "", "", h0, h1, h2
    EXPECT_EQ(SCORE[3], 10);     // h2 has now left slot 5
}

TEST(Scoring, TheSameRecordAtIndexSevenWithTheCurrentSubject) {
    std::vector<std::string_view> records(7, "zzz ~ zzz");
    records.push_back("how old are you s=bio.sbj ~ i am 19");
    Conversation c = test::loadedConversation(records);
    c.SUBJECTS = "s=bio.sbj";
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "How old are you", host);
    EXPECT_EQ(SCORE[7], 46);
    EXPECT_EQ(c.THERESULTS, std::vector<std::string>{"how old are you s=bio.sbj ~ i am 19"});
}

TEST(Scoring, IdenticalLinesAreCollectedOnceEachInIndexOrder) {
    Conversation c = test::loadedConversation({"who ~ a", "other ~ b", "who ~ a", "who ~ c"});
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "who", host);
    EXPECT_EQ(c.THERESULTS, (std::vector<std::string>{"who ~ a", "who ~ a", "who ~ c"}));
    EXPECT_EQ(host.traces, (std::vector<std::string>{"processsing  who ", "who ~ a 10",
                                                     "who ~ a 10", "who ~ c 10"}));
}

TEST(Scoring, CandidateLinesKeepTheRecordExactlyAsStored) {
    Conversation c = test::loadedConversation({"  who ~ a  "});
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "who", host);
    EXPECT_EQ(c.THERESULTS, std::vector<std::string>{"  who ~ a  "});
    EXPECT_EQ(host.traces.back(), "  who ~ a   10");
}

TEST(Scoring, NothingScoringAtLeastOneGivesNoCandidate) {
    Conversation c = test::loadedConversation({"abc ~ x", "def ~ y"});
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "hello there", host);
    EXPECT_TRUE(c.THERESULTS.empty());
    EXPECT_EQ(host.traces, std::vector<std::string>{"processsing  hello there "});
}

TEST(Scoring, RecordsAboveTheLoadedRangeAreScoredButNeverCandidates) {
    Conversation c = test::loadedConversation({"who are you ~ a", "who ~ b"});
    c.DATA.append("who ~ learnt");
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "who", host);
    EXPECT_EQ(SCORE[2], 10);
    EXPECT_EQ(c.THERESULTS, std::vector<std::string>{"who ~ b"});
    // Its entry is never reset, so it keeps accumulating over turns.
    scoreTurn(c, SCORE, "who", host);
    EXPECT_EQ(SCORE[1], 10);
    EXPECT_EQ(SCORE[2], 20);
}

TEST(Scoring, TheLastLoadedRecordTakesPart) {
    std::vector<std::string_view> records(9, "zzz ~ zzz");
    records.push_back("is the world flat ~ no");
    Conversation c = test::loadedConversation(records);
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "is the world flat", host);
    EXPECT_EQ(c.THERESULTS, std::vector<std::string>{"is the world flat ~ no"});
}

TEST(Scoring, AnEmptyMemoryBeforeTheFirstLoad) {
    Conversation c; // NUMOFLINES is 0 while DATA is still empty
    test::RecordingHost host;
    reference::ScoreTable SCORE;
    scoreTurn(c, SCORE, "hello", host);
    EXPECT_TRUE(c.THERESULTS.empty());
    EXPECT_EQ(host.traces, std::vector<std::string>{"processsing  hello "});
}

TEST(Scoring, ScoresWrapInsteadOfOverflowing) {
    Conversation c = test::loadedConversation({"zzz ~ a"});
    c.DATA.append("who ~ learnt");
    test::RecordingHost host;
    reference::ScoreTable SCORE = {0, INT_MAX};
    scoreTurn(c, SCORE, "who", host);
    EXPECT_EQ(SCORE[1], INT_MIN + 9);
}

} // namespace
} // namespace ilvea
