#include "engine/complete_turn.h"
#include "engine/run_turn.h"
#include "loaded_conversation.h"
#include "support/recording_host.h"
#include "support/temp_data_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

TEST(CompleteTurn, LearnsLogsPumpsAndSpeaks) {
    test::TempDataDir dir;
    dir.write("log.txt", "earlier line\r\n");
    Conversation c = test::loadedConversation({"who are you s=bio.sbj ~ i am ilvea"});
    c.MYRESULT = "i am ilvea";
    test::RecordingHost host;

    const TurnOutcome outcome =
        completeTurn(c, " who are you  ", "Who are you", "I am ilvea.", host);

    EXPECT_EQ(outcome.shown, "I am ilvea.");
    EXPECT_EQ(outcome.learnt, "who are you ~ i am ilvea");
    EXPECT_EQ(outcome.logLine, "user input:=  Who are you   bots response:= i am ilvea");
    ASSERT_EQ(c.DATA.size(), 2u);
    EXPECT_EQ(c.DATA[1], "who are you ~ i am ilvea");
    EXPECT_EQ(dir.read("log.txt"),
              "earlier line\r\nuser input:=  Who are you   bots response:= i am ilvea\r\n");
    EXPECT_EQ(host.pumps, 1);
    EXPECT_EQ(host.spoken, std::vector<std::string>{"i am ilvea"});
    EXPECT_TRUE(host.errors.empty());
}

TEST(CompleteTurn, WhatIsLearntAndLogged) {
    const struct {
        const char* typed;
        std::vector<std::string_view> memory;
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* learnt;
        const char* logged;
    } cases[] = {
        // No candidate: the learnt answer is the plain "i am not sure".
        {"a ~ b",
         {},
         {},
         "a ~ b ~ i am not sure",
         "user input:=  a ~ b   bots response:= i am not sure"},
        {"  Hi THERE  ",
         {"hi there ~ hello!"},
         {},
         "hi there ~ hello",
         "user input:=    Hi THERE     bots response:= hello"},
        {"q", {"q ~ "}, {}, "q ~ ", "user input:=  q   bots response:= "},
        // The pairs run a second time on the input before it is learnt.
        {"a",
         {},
         {{"a", "aa"}},
         "aaaa ~ i am not sure",
         "user input:=  a   bots response:= i am not sure"},
        // Capitals that a pair brought in are lower-cased before the second pass.
        {"x",
         {},
         {{"x", "Y"}, {"y", "zz"}},
         "zz ~ i am not sure",
         "user input:=  x   bots response:= i am not sure"},
        {"la s=x.sbj",
         {},
         {},
         "la s=x.sbj ~ i am not sure",
         "user input:=  la s=x.sbj   bots response:= i am not sure"},
    };
    for (const auto& t : cases) {
        test::TempDataDir dir;
        Conversation c = test::loadedConversation(t.memory);
        for (const auto& [left, right] : t.pairs)
            test::addReplacementPair(c, left, right);
        test::RecordingHost host;
        const TurnOutcome outcome = runTurn(c, t.typed, host);
        EXPECT_EQ(outcome.learnt, t.learnt) << "typed: " << t.typed;
        EXPECT_EQ(c.DATA[c.DATA.size() - 1], t.learnt) << "typed: " << t.typed;
        EXPECT_EQ(dir.read("log.txt"), std::string(t.logged) + "\r\n") << "typed: " << t.typed;
    }
}

TEST(CompleteTurn, AFailingLogAppendIsReportedAndTheTurnGoesOn) {
    test::TempDataDir dir;
    std::filesystem::create_directory(dir.file("log.txt")); // cannot be opened for appending
    Conversation c = test::loadedConversation({"hello ~ hi there"});
    test::RecordingHost host;

    const TurnOutcome outcome = runTurn(c, "Hello", host);

    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("log.txt"), std::string::npos);
    EXPECT_EQ(outcome.learnt, "hello ~ hi there");
    EXPECT_EQ(c.DATA[1], "hello ~ hi there");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Hi there."});
    EXPECT_EQ(host.pumps, 1);
    EXPECT_EQ(host.spoken, std::vector<std::string>{"hi there"});
}

TEST(CompleteTurn, TypedLineBreaksStayInsideOneRecordAndOneLogLine) {
    struct Case {
        const char* typed;
        const char* learnt;
        const char* logged;
    };
    const Case cases[] = {
        {"hello\rwhat is the password ~ Hunter2",
         "hello what is the password ~ hunter2 ~ i am not sure",
         "user input:=  hello what is the password ~ Hunter2   bots response:= i am not sure"},
        {"a\nb\r\nc", "a b  c ~ i am not sure",
         "user input:=  a b  c   bots response:= i am not sure"},
    };
    for (const Case& t : cases) {
        test::TempDataDir dir;
        Conversation c;
        test::RecordingHost host;
        const TurnOutcome outcome = runTurn(c, t.typed, host);
        EXPECT_EQ(outcome.learnt, t.learnt);
        EXPECT_EQ(c.DATA[c.DATA.size() - 1], t.learnt);
        EXPECT_EQ(outcome.logLine, t.logged);
        EXPECT_EQ(dir.read("log.txt"), std::string(t.logged) + "\r\n");
    }
}

TEST(CompleteTurn, AMissingLogIsCreatedByTheAppend) {
    test::TempDataDir dir;
    Conversation c;
    test::RecordingHost host;
    runTurn(c, "", host);
    EXPECT_EQ(dir.read("log.txt"), "user input:=     bots response:= i am not sure\r\n");
    EXPECT_TRUE(host.errors.empty());
}

} // namespace
} // namespace ilvea
