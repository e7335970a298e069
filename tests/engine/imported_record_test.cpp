/*
 * Checks how an imported question and answer become one memory record, or a reason for skipping
 * them. Markers in the question and answer are broken up so that they stay plain text; the
 * separate subject field is what adds a working one. Replacement pairs run as they do in a turn,
 * and a question they spoil is skipped rather than repaired.
 */
#include "engine/complete_turn.h"
#include "engine/compose_reply.h"
#include "engine/imported_record.h"
#include "engine/normalise_input.h"
#include "loaded_conversation.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

// A pair gives either a record or a reason, so one of the last two fields is empty in each case.
struct RecordCase {
    const char* why;
    ImportedPair pair;
    const char* record;     // empty: skipped
    const char* skipReason; // when skipped
};

// Double spaces are replaced in a single pass, so three in a row become two. A marker is broken by
// a space put into it: "s=" becomes "s =" and "$v" becomes "$ v". In the question ".sbj" is split
// as well, but in the answer it stays whole. The answer " ?! " has an empty plain form, hence
// "empty answer".
TEST(ImportedRecord, IsWhatTheExchangeWouldTeachWithEveryMarkerMadeInert) {
    const RecordCase cases[] = {
        {"typed text is lower-cased, trimmed, collapsed once; answer in plain form",
         {"  Hello   THERE  ", "Hi, there!", "", 1},
         "hello  there ~ hi, there",
         ""},
        {"subject made safe",
         {"Hi", "Hello", "Small Talk & Co.", 1},
         "hi s=small_talk_co.sbj ~ hello",
         ""},
        {"subject with nothing safe in it is dropped",
         {"Hi", "Hello", " ~ $=. ", 1},
         "hi ~ hello",
         ""},
        {"subject keeps non-ASCII letters, digits and dashes",
         {"Hi", "Hello", "Café-2", 1},
         "hi s=café-2.sbj ~ hello",
         ""},
        {"line breaks in question and answer become spaces",
         {"one\r\ntwo\nthree", "a\rb", "", 1},
         "one two three ~ a b",
         ""},
        {"a separator inside the question", {"what ~ is this", "x", "", 1}, "what is this ~ x", ""},
        {"a bare tilde inside the question", {"a~b ~c", "x", "", 1}, "a b c ~ x", ""},
        {"a tilde in the answer stays text", {"q", "a ~ b", "", 1}, "q ~ a ~ b", ""},
        {"subject, picture and bonus markers in the question",
         {"S=x.sbj p=me.jpg $V", "x", "", 1},
         "s =x. sbj p =me.jpg $ v ~ x",
         ""},
        {"markers in the answer, capitals lowered first",
         {"q", "S=x.sbj P=y.jpg $V", "", 1},
         "q ~ s =x.sbj p =y.jpg $ v",
         ""},
        {"a subject end inside a question with a subject",
         {"file.sbj here", "x", "topic", 1},
         "file. sbj here s=topic.sbj ~ x",
         ""},
        {"empty question", {"   ", "x", "", 1}, "", "empty question"},
        {"question of only a separator", {" ~ ", "x", "", 1}, "", "empty question"},
        {"empty answer", {"q", " ?! ", "", 1}, "", "empty answer"},
    };
    for (const RecordCase& c : cases) {
        // No replacement pairs are loaded, so the expected text comes from the import steps alone.
        Conversation conversation;
        const ImportedRecord made = makeImportedRecord(conversation, c.pair);
        EXPECT_EQ(made.record, c.record) << c.why;
        EXPECT_EQ(made.skipReason, c.skipReason) << c.why;
    }
}

TEST(ImportedRecord, AppliesTheReplacementPairsAsLearningDoes) {
    Conversation c = test::loadedConversation({});
    test::addReplacementPair(c, "gonna", "going to");
    test::addReplacementPair(c, "im", "i am");
    const ImportedRecord made = makeImportedRecord(c, {"Im gonna GO", "Fine!", "", 1});
    // The same question a typed "Im gonna GO" teaches, by the turn's own steps.
    const std::string learnt =
        learntRecord(c, normaliseInput(c, "Im gonna GO"), plainFormOf("Fine!"));
    EXPECT_EQ(made.record, learnt);
    // The literal catches a change that alters the import and the turn alike.
    EXPECT_EQ(made.record, "i am going to go ~ fine");
}

// Markers in the imported text are broken up, but one brought in by a pair leads to a skip: in the
// record it would act as a real marker or separator. The last pair brings in a line break, which
// would split the record in two.
TEST(ImportedRecord, SkipsAQuestionThatReplacementsTurnIntoAMarker) {
    const std::pair<const char*, const char*> pairs[] = {
        {"x", "s=y"}, {"x", "p=y"}, {"x", "$v"}, {"x", "a ~ b"}, {"x", "y.sbj"}, {"x", "a\nb"}};
    for (const auto& [left, right] : pairs) {
        Conversation c = test::loadedConversation({});
        test::addReplacementPair(c, left, right);
        const ImportedRecord made = makeImportedRecord(c, {"x", "answer", "", 1});
        EXPECT_EQ(made.record, "") << right;
        EXPECT_EQ(made.skipReason, "replacements.txt puts a marker into the question") << right;
    }
}

TEST(ImportedRecord, SkipsAQuestionThatReplacementsGrowPastTheLimit) {
    Conversation c = test::loadedConversation({});
    // 2 << 20 is 2,097,152 bytes, so a single "a" already grows to twice the limit of 1,048,576.
    test::addReplacementPair(c, "a", std::string(2 << 20, 'b'));
    const ImportedRecord made = makeImportedRecord(c, {"a", "answer", "", 1});
    EXPECT_EQ(made.record, "");
    EXPECT_EQ(made.skipReason, "replacements.txt makes the question longer than 1 MiB");
}

} // namespace
} // namespace ilvea
