#include "engine/random_message.h"
#include "knowledge/seed.h"
#include "loaded_conversation.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

TEST(RandomMessage, ShowsTheAnswerSideOfTheTaggedRecord) {
    const struct {
        const char* record;
        const char* message;
    } cases[] = {
        {"motivation keep going", "Motivation keep going."},  // no "~": the whole line
        {"x motivation ~ you can do it!", "You can do it!."}, // always one more "."
        {"x motivation ~ done.", "Done.."},
        {"q ~ stay strong motivation", "Stay strong motivation."},
        {"q s=motivation.sbj p=x.jpg ~ ärger vergeht", "Ärger vergeht."},
        {"motivation ~ a ~ b", "A ~ b."},
        {"m~ a m~ b motivation", "A  b motivation."}, // every copy of the question side goes
        {"q ~ motivation p=x.jpg", "Motivation p=x.jpg."},
        {"  motivation ~   spaced  ", "Spaced."},
        {"motivation ~", "."},
    };
    for (const auto& t : cases) {
        const Conversation c = test::loadedConversation({"q ~ untagged", t.record});
        test::RecordingHost host;
        EXPECT_EQ(drawRandomMessage(c, host), t.message) << "record: " << t.record;
        EXPECT_EQ(host.randomBounds, std::vector<std::uint32_t>{1}) << "record: " << t.record;
    }
}

TEST(RandomMessage, NothingWhenNoRecordQualifies) {
    const Conversation seeded = [] {
        Conversation c;
        BUILDMAINDATA(c.DATA);
        return c;
    }();
    const Conversation empty;
    const Conversation wrongCase = test::loadedConversation({"q ~ Motivation"});
    for (const Conversation* c : {&seeded, &empty, &wrongCase}) {
        test::RecordingHost host;
        EXPECT_EQ(drawRandomMessage(*c, host), std::nullopt);
        EXPECT_TRUE(host.randomBounds.empty());
    }
}

TEST(RandomMessage, DrawsUniformlyAmongTheQualifyingRecords) {
    const Conversation c = test::loadedConversation(
        {"q ~ skip", "motivation ~ one", "q ~ skip", "motivation ~ two", "motivation ~ three"});
    const char* expected[] = {"One.", "Two.", "Three."};
    for (std::uint32_t draw = 0; draw < 3; ++draw) {
        test::RecordingHost host;
        host.scriptedRandom = {draw};
        EXPECT_EQ(drawRandomMessage(c, host), expected[draw]);
        EXPECT_EQ(host.randomBounds, std::vector<std::uint32_t>{3});
    }
}

} // namespace
} // namespace ilvea
