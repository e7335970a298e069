#include "engine/compose_reply.h"
#include "support/recording_host.h"
#include "support/temp_data_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

struct Composed {
    std::string shown;
    Conversation c;
    test::RecordingHost host;
};

Composed compose(std::vector<std::string> candidates, std::string subjects = "s=old.sbj") {
    Composed result;
    result.c.THERESULTS = std::move(candidates);
    result.c.SUBJECTS = std::move(subjects);
    result.shown = composeReply(result.c, result.host);
    return result;
}

TEST(ComposeReply, ShownAndPlainFormsOfTheAnswer) {
    const struct {
        const char* record;
        const char* shown;
        const char* plain;
    } cases[] = {
        {"who are you s=bio.sbj ~ i am ilvea", "I am ilvea.", "i am ilvea"},
        {"q ~ no, there is no god", "No, there is no god.", "no, there is no god"},
        {"q ~ really?", "Really?.", "really"},
        {"q ~ wow!", "Wow!.", "wow"},
        {"q ~ fine.", "Fine..", "fine"},
        {"q ~ wait... what", "Wait... what.", "wait. what"},
        {"q ~ how are you? i am fine!", "How are you? i am fine!.", "how are you i am fine"},
        {"q ~ ", ".", ""},
        {"q ~", ".", ""},
        {"q ~ ÄRGER Über", "ÄRGER Über.", "ärger über"},
        // The plain form is the shown form lower-cased, so a first letter whose
        // upper case is another letter comes back changed.
        {"q ~ ßtraße", "SStraße.", "sstraße"},
        {"q ~ ﬁne", "FIne.", "fine"},
        {"q ~ ᾳ iota", "ΑΙ iota.", "αι iota"},
        {"q ~ ſo", "So.", "so"},
        {"q ~ ınce", "Ince.", "ince"},
        {"q ~ ΣΟΦΙΑ ΟΔΟΣ", "ΣΟΦΙΑ ΟΔΟΣ.", "σοφια οδος"},
        {"q ~ a ~ b", "A ~ b.", "a ~ b"},         // a second "~" belongs to the answer
        {"a~b a~c", "B c.", "b c"},               // every copy of the question side goes
        {"  q ~  padded  ", "Padded.", "padded"}, // the candidate is trimmed first
        {"just a line", "Just a line.", "just a line"},
    };
    for (const auto& t : cases) {
        Composed r = compose({t.record});
        EXPECT_EQ(r.shown, t.shown) << "record: " << t.record;
        EXPECT_EQ(r.host.messages, std::vector<std::string>{t.shown}) << "record: " << t.record;
        EXPECT_EQ(r.c.MYRESULT, t.plain) << "record: " << t.record;
    }
}

TEST(ComposeReply, NoCandidateIsNotSure) {
    test::TempDataDir dir;
    dir.write(".jpg", "picture bytes");
    Composed r = compose({});
    EXPECT_EQ(r.shown, "I am not sure.");
    EXPECT_EQ(r.c.MYRESULT, "i am not sure");
    EXPECT_EQ(r.c.SUBJECTS, "s=old.sbj");
    EXPECT_TRUE(r.host.pictures.empty());
    EXPECT_TRUE(r.host.randomBounds.empty());
}

TEST(ComposeReply, EveryCandidateCanBeDrawn) {
    const std::vector<std::string> candidates = {"q ~ one", "q ~ two", "q ~ three"};
    const char* expected[] = {"One.", "Two.", "Three."};
    for (std::uint32_t draw = 0; draw < 3; ++draw) {
        Composed r;
        r.c.THERESULTS = candidates;
        r.host.scriptedRandom = {draw};
        EXPECT_EQ(composeReply(r.c, r.host), expected[draw]);
        EXPECT_EQ(r.host.randomBounds, std::vector<std::uint32_t>{3});
    }
}

class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"cat.jpg", ".jpg", "my cat.jpg"})
            dir.write(name, "picture bytes");
        std::filesystem::create_directory(dir.file("inner"));
        dir.write("inner/cat.jpg", "picture bytes");
    }
    test::TempDataDir dir;
};

TEST_F(Markers, PictureAndSubjectComeFromTheQuestionSideOnly) {
    const struct {
        const char* record;
        const char* picture; // empty: none shown
        const char* subjects;
        const char* shown;
    } cases[] = {
        {"q s=bio.sbj p=cat.jpg ~ a", "cat.jpg", "s=bio.sbj", "A."},
        {"q p= cat .jpg ~ a", "cat.jpg", "s=old.sbj", "A."},
        {"q p=my cat.jpg ~ a", "my cat.jpg", "s=old.sbj", "A."},
        {"q p=p=cat.jpg ~ a", "cat.jpg", "s=old.sbj", "A."},
        {"q p=cat ~ a", ".jpg", "s=old.sbj", "A."},          // no ".jpg": the name is ".jpg"
        {"q .jpg p=cat ~ a", ".jpg", "s=old.sbj", "A."},     // ".jpg" before "p="
        {"q p=dog.jpg ~ a", "", "s=old.sbj", "A."},          // missing file: silent
        {"q p=inner/../cat.jpg ~ a", "", "s=old.sbj", "A."}, // leaves through a separator
        {"q p=inner/cat.jpg ~ a", "", "s=old.sbj", "A."},
        {"q s=bio ~ a", "", ".sbj", "A."}, // no ".sbj": the subject is ".sbj"
        {"q .sbj s=bio ~ a", "", ".sbj", "A."},
        {"qs=x.sbj ~ a", "", "s=x.sbj", "A."},
        {"q ~ a s=bio.sbj p=cat.jpg", "", "s=old.sbj", "A s=bio.sbj p=cat.jpg."},
        {"q s=bio.sbj p=cat.jpg no tilde", "", "s=old.sbj", "Q s=bio.sbj p=cat.jpg no tilde."},
        {"when is your birthday ~ 21st june 2005", "", "s=old.sbj", "21st june 2005."},
    };
    for (const auto& t : cases) {
        Composed r = compose({t.record});
        if (*t.picture)
            EXPECT_EQ(r.host.pictures, std::vector<std::filesystem::path>{dir.file(t.picture)})
                << "record: " << t.record;
        else
            EXPECT_TRUE(r.host.pictures.empty()) << "record: " << t.record;
        EXPECT_EQ(r.c.SUBJECTS, t.subjects) << "record: " << t.record;
        EXPECT_EQ(r.shown, t.shown) << "record: " << t.record;
        EXPECT_TRUE(r.host.errors.empty()) << "record: " << t.record;
    }
}

TEST_F(Markers, AnUndecodablePictureIsReportedAndTheReplyStillComes) {
    Composed r;
    r.c.THERESULTS = {"q p=cat.jpg s=bio.sbj ~ a"};
    r.host.undecodable = {"cat.jpg"};
    EXPECT_EQ(composeReply(r.c, r.host), "A.");
    ASSERT_EQ(r.host.errors.size(), 1u);
    EXPECT_NE(r.host.errors[0].find("cat.jpg"), std::string::npos);
    EXPECT_TRUE(r.host.pictures.empty());
    EXPECT_EQ(r.c.SUBJECTS, "s=bio.sbj");
    EXPECT_EQ(r.c.MYRESULT, "a");
}

} // namespace
} // namespace ilvea
