#include "engine/normalise_input.h"
#include "loaded_conversation.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace ilvea {
namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

TEST(NormaliseInput, LowerCasesTrimsReplacesCollapsesAndPads) {
    const struct {
        const char* typed;
        Pairs pairs;
        const char* expected;
    } cases[] = {
        {"  Hello   THERE  ", {}, " hello  there "},
        {"ÄPFEL", {}, " Äpfel "},
        {"Who are you", {}, " who are you "},
        {"", {}, "  "},
        {" \t\r\n ", {}, "  "},
        {"hello\tthere\r\nnow", {}, " hello\tthere\r\nnow "},
        {"a     b", {}, " a   b "}, // five spaces keep three
        {"a    b", {}, " a  b "},   // four keep two
        {"a", {{"a", "b"}, {"b", "c"}}, " c "},
        {"a", {{"b", "c"}, {"a", "b"}}, " b "},
        {"u ok", {{" u ", " you "}}, " u ok "}, // not padded yet while pairs apply
        {"ok u ok", {{" u ", " you "}}, " ok you ok "},
        {"aaa", {{"aa", "a"}}, " aa "}, // replace-all does not rescan what it inserted
        {"hi", {{"", "x"}}, " hi "},    // an empty left side changes nothing
        {"a", {{"a", "x   y"}}, " x  y "},
        {"a", {{"a", "  z"}}, " z "},
        {"I AM", {{"i am", "i'm"}}, " i'm "}, // pairs see the lower-cased text
    };
    for (const auto& c : cases) {
        Conversation conversation;
        for (const auto& [left, right] : c.pairs)
            test::addReplacementPair(conversation, left, right);
        EXPECT_EQ(normaliseInput(conversation, c.typed), c.expected) << "typed: " << c.typed;
    }
}

TEST(NormaliseInput, UsesOnlyPairsWhoseBothSidesWereLoaded) {
    Conversation c;
    test::addReplacementPair(c, "a", "b");
    c.REPLACEMENTS.append("c = d");
    c.REPLACEMENTSA.push_back("c");
    EXPECT_EQ(normaliseInput(c, "a c"), " b c ");
}

TEST(NormaliseInput, ClearsTheCandidatesOfTheLastTurn) {
    Conversation c = test::loadedConversation({"q ~ a"});
    c.THERESULTS = {"q ~ a"};
    normaliseInput(c, "hi");
    EXPECT_TRUE(c.THERESULTS.empty());
}

TEST(NormaliseInput, WorksBeforeAnyMemoryWasLoaded) {
    for (const std::int32_t NUMOFLINES : {0, -1}) {
        Conversation c;
        c.NUMOFLINES = NUMOFLINES;
        EXPECT_EQ(normaliseInput(c, "Hi"), " hi ");
        EXPECT_TRUE(c.THERESULTS.empty());
    }
}

} // namespace
} // namespace ilvea
