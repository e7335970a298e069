#include "knowledge/record_cut.h"
#include "reference/question_text.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

using reference::questionText;

struct CutCase {
    const char* line;
    const char* expected;
};

TEST(RecordCut, QuestionSideEndsWithTheFirstTilde) {
    const CutCase cases[] = {
        {"who are you s=bio.sbj ~ i am ilvea", "who are you s=bio.sbj ~"},
        {"a ~ b ~ c", "a ~"},
        {"hi~there", "hi~"},
        {"~", "~"},
        {"no tilde", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(questionSide(c.line), c.expected) << c.line;
}

TEST(RecordCut, AnswerSideRemovesEveryCopyOfTheQuestionSide) {
    const CutCase cases[] = {
        {"who are you s=bio.sbj ~ i am ilvea", "i am ilvea"},
        {"a ~ b ~ c", "b ~ c"}, // the second "~" belongs to the answer
        {"ab ~ ab ~ c", "c"},   // a copy of the question side inside the answer goes too
        {"x~ x~ y", "y"},
        {"no tilde  ", "no tilde"}, // a line without "~" answers with itself
        {" p=cat.jpg no tilde s=x.sbj", "p=cat.jpg no tilde s=x.sbj"},
        {"hi ~ s=bio.sbj", "s=bio.sbj"}, // a marker after the "~" is answer text
        {"a ~", ""},
        {"~", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerSide(c.line), c.expected) << c.line;
}

TEST(RecordCut, QuestionTextIsCutAtTheFirstSpacedSubjectElseTheSpacedTilde) {
    const CutCase cases[] = {
        {"how old are you s=bio.sbj ~ i am 19", " how old are you "},
        {"when is your birthday ~ 21st june 2005", " when is your birthday "},
        {"p=cat.jpg hi s=x.sbj ~ a", " p=cat.jpg hi "},
        {"hi s=x.sbj p=cat.jpg ~ a", " hi "},
        // " s=" inside the answer of a line without a subject marker cuts there.
        {"hello ~ it is s=bio.sbj", " hello ~ it is "},
        // "s=" without a space before it does not cut; the " ~ " does.
        {"whos=bio.sbj ~ yes", " whos=bio.sbj "},
        {"no tilde s=x.sbj here", " no tilde "},
        {"no tilde here", ""},
        {"hi~there", ""},      // "~" without spaces
        {"hi there~ yes", ""}, // no space before "~"
        {"~ x", " "},
        {"s=a ~ b", " "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(questionText(c.line), c.expected) << c.line;
}

TEST(RecordCut, SubjectIsReadFromTheQuestionSideOnly) {
    const CutCase cases[] = {
        {"who are you s=bio.sbj ~ i am ilvea", "s=bio.sbj"},
        {"who are you s=bio.sbj ~", "s=bio.sbj"}, // the question side itself
        {"p=cat.jpg s=pets.sbj ~ x", "s=pets.sbj"},
        {"whos=bio.sbj ~ x", "s=bio.sbj"}, // no space needed here
        {"a s=b c.sbj ~ x", "s=b c.sbj"},
        {"s=.sbj ~", "s=.sbj"},
        {"cats s=x ~ y.sbj", ".sbj"}, // ".sbj" missing from the question side
        {"a x.sbj s=y ~", ".sbj"},    // ".sbj" before "s="
        {"when is your birthday ~ 21st june 2005", ""},
        {"hi ~ s=bio.sbj", ""}, // after the "~": not a marker
        {"who s=bio.sbj", ""},  // no "~": empty question side
    };
    for (const auto& c : cases)
        EXPECT_EQ(subjectOf(c.line), c.expected) << c.line;
}

} // namespace
} // namespace ilvea
