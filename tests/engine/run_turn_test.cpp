#include "engine/turn.h"
#include "knowledge/seed.h"
#include "support/recording_host.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// The state right after a first start in an empty directory: the ten seed records.
Conversation firstStart() {
    Conversation c;
    BUILDMAINDATA(c.DATA);
    c.NUMOFLINES = 9;
    return c;
}

TEST(RunTurn, WhoAreYouOnAFirstStart) {
    test::TempDataDir dir;
    Conversation c = firstStart();
    test::RecordingHost host;

    const TurnOutcome outcome = runTurn(c, "Who are you", host);

    EXPECT_EQ(host.traces, (std::vector<std::string>{"processsing  who are you ",
                                                     "who are you s=bio.sbj ~ i am ilvea 30"}));
    EXPECT_EQ(c.THERESULTS, std::vector<std::string>{"who are you s=bio.sbj ~ i am ilvea"});
    EXPECT_EQ(c.SUBJECTS, "s=bio.sbj");
    EXPECT_EQ(host.messages, std::vector<std::string>{"I am ilvea."});
    EXPECT_EQ(outcome.shown, "I am ilvea.");
    EXPECT_EQ(c.MYRESULT, "i am ilvea");
    ASSERT_EQ(c.DATA.size(), 11u);
    EXPECT_EQ(c.DATA[10], "who are you ~ i am ilvea");
    EXPECT_EQ(outcome.learnt, "who are you ~ i am ilvea");
    EXPECT_EQ(dir.read("log.txt"), "user input:=  Who are you   bots response:= i am ilvea\r\n");
    EXPECT_EQ(host.spoken, std::vector<std::string>{"i am ilvea"});
    EXPECT_EQ(host.randomBounds, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST(RunTurn, TheSubjectOfOneTurnPicksTheRecordOfTheNext) {
    test::TempDataDir dir;
    Conversation c = firstStart();
    test::RecordingHost host;

    runTurn(c, "Is there a god", host);
    EXPECT_EQ(c.SUBJECTS, "s=religion.sbj");
    host.traces.clear();

    const TurnOutcome outcome = runTurn(c, "How do you know", host);
    // Both "how do you know" records match four words; the religion one also
    // gains 1 for the subject and 5 from the history.
    EXPECT_EQ(host.traces,
              (std::vector<std::string>{"processsing  how do you know ",
                                        "how do you know s=religion.sbj ~ no evidence 46"}));
    EXPECT_EQ(outcome.shown, "No evidence.");
    EXPECT_EQ(c.DATA[c.DATA.size() - 1], "how do you know ~ no evidence");
}

TEST(RunTurn, LearntRecordsAreNotCandidatesUntilReloaded) {
    test::TempDataDir dir;
    Conversation c = firstStart();
    test::RecordingHost host;
    runTurn(c, "Good night", host);
    EXPECT_EQ(c.DATA[10], "good night ~ i am not sure");

    runTurn(c, "Good night", host);
    host = {};
    const TurnOutcome outcome = runTurn(c, "Good night", host);
    EXPECT_EQ(outcome.shown, "I am not sure.");
    EXPECT_EQ(host.traces, std::vector<std::string>{"processsing  good night "});
}

} // namespace
} // namespace ilvea
