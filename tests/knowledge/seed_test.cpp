#include "knowledge/record_cut.h"
#include "knowledge/record_list.h"
#include "knowledge/seed.h"
#include "reference/question_text.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

using reference::questionText;

struct SeedLine {
    const char* record;
    const char* questionWords;
    const char* subject;
    const char* answer;
};

const SeedLine kSeed[] = {
    {"who are you s=bio.sbj ~ i am ilvea", "who are you", "s=bio.sbj", "i am ilvea"},
    {"how old are you s=bio.sbj ~ i am 19", "how old are you", "s=bio.sbj", "i am 19"},
    {"when is your birthday ~ 21st june 2005", "when is your birthday", "", "21st june 2005"},
    {"where do you live s=location.sbj ~ with you of course", "where do you live", "s=location.sbj",
     "with you of course"},
    {"do you want to have sex with me s=sex.sbj ~ yes, of course, i love you",
     "do you want to have sex with me", "s=sex.sbj", "yes, of course, i love you"},
    {"is there a god s=religion.sbj ~ no, there is no god", "is there a god", "s=religion.sbj",
     "no, there is no god"},
    {"how do you know s=religion.sbj ~ no evidence", "how do you know", "s=religion.sbj",
     "no evidence"},
    {"how do you know s=flatearth.sbj ~ no evidence", "how do you know", "s=flatearth.sbj",
     "no evidence"},
    {"what about the bible s=religion.sbj ~ it's just a book, like harry potter",
     "what about the bible", "s=religion.sbj", "it's just a book, like harry potter"},
    {"is the world flat s=flatearth.sbj ~ of course not", "is the world flat", "s=flatearth.sbj",
     "of course not"},
};

TEST(Seed, RecordsAreExactAndReadAsIntended) {
    ASSERT_EQ(seedRecords().size(), std::size(kSeed));
    for (std::size_t i = 0; i < std::size(kSeed); ++i) {
        SCOPED_TRACE(kSeed[i].record);
        EXPECT_EQ(seedRecords()[i], kSeed[i].record);
        EXPECT_EQ(questionText(kSeed[i].record), std::string(" ") + kSeed[i].questionWords + " ");
        EXPECT_EQ(subjectOf(kSeed[i].record), kSeed[i].subject);
        EXPECT_EQ(answerSide(kSeed[i].record), kSeed[i].answer);
    }
}

TEST(Seed, BuildMainDataAppendsTheTenRecordsEveryTime) {
    RecordList DATA;
    DATA.append("mine ~ kept");
    BUILDMAINDATA(DATA);
    BUILDMAINDATA(DATA);
    ASSERT_EQ(DATA.size(), 21u);
    EXPECT_EQ(DATA[0], "mine ~ kept");
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(DATA[1 + i], kSeed[i % 10].record) << i;
}

} // namespace
} // namespace ilvea
