#include "engine/replacement_pairs.h"
#include "engine/run_turn.h"
#include "knowledge/seed.h"
#include "loaded_conversation.h"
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

// Pairs such as "a = aa" double the message with every line; the learnt copy is
// replaced a second time. A turn whose message would pass 1 MiB in either pass
// stops with an error before anything is learnt, logged or spoken.
TEST(RunTurn, ReplacementsThatGrowTheMessagePastTheLimitStopTheTurnAndStoreNothing) {
    for (const int pairs : {21, 11}) { // the first pass, then only the second, grows too far
        test::TempDataDir dir;
        Conversation c = firstStart();
        for (int i = 0; i < pairs; ++i)
            test::addReplacementPair(c, "a", "aa");
        test::RecordingHost host;
        const std::size_t records = c.DATA.size();

        EXPECT_THROW(runTurn(c, "a", host), ReplacementGrowthError) << pairs;
        EXPECT_EQ(c.DATA.size(), records) << pairs;
        EXPECT_FALSE(std::filesystem::exists(dir.file("log.txt"))) << pairs;
        EXPECT_TRUE(host.spoken.empty()) << pairs;
    }
    // Growth up to the limit in both passes is still a normal turn.
    test::TempDataDir dir;
    Conversation fits = firstStart();
    for (int i = 0; i < 9; ++i) // 512 bytes, then 256 KiB
        test::addReplacementPair(fits, "a", "aa");
    test::RecordingHost host;
    const std::size_t records = fits.DATA.size();
    runTurn(fits, "a", host);
    ASSERT_EQ(fits.DATA.size(), records + 1);
    EXPECT_EQ(fits.DATA[records].size(),
              (std::size_t{1} << 18) + std::string(" ~ i am not sure").size());
}

} // namespace
} // namespace ilvea
