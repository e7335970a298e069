#include "engine/normalise_input.h"
#include "engine/picture_request.h"
#include "engine/run_turn.h"
#include "loaded_conversation.h"
#include "support/recording_host.h"
#include "support/temp_data_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ilvea {
namespace {

class PictureRequest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"cat.jpg", "owl.jpg", "smile.jpg", "room.jpg", "the sea.jpg",
                                 "please  smile.jpg", ".jpg", "self.jpg", "at.jpg", "cat?.jpg"})
            dir.write(name, "picture bytes");
    }

    // The input as the scoring will see it, after normalisation and the request check.
    std::string afterRequest(const char* typed) {
        Conversation c;
        return handlePictureRequest(normaliseInput(c, typed), host);
    }

    test::TempDataDir dir;
    test::RecordingHost host;
};

TEST_F(PictureRequest, StripsTheRequestAndShowsTheNamedPicture) {
    const struct {
        const char* typed;
        const char* remaining;
        const char* picture;
    } cases[] = {
        {"Show me a cat", "cat", "cat.jpg"},
        {"SHOW ME A CAT", "cat", "cat.jpg"},
        {"show me an owl", "owl", "owl.jpg"},
        {"show me your smile", "smile", "smile.jpg"},
        {"can i see your room", "room", "room.jpg"},
        {"can i see a cat", "cat", "cat.jpg"},
        {"can i see an owl", "owl", "owl.jpg"},
        {"can i see the sea", "the sea", "the sea.jpg"},
        {"please show me your smile", "please  smile", "please  smile.jpg"},
        {"show me", "", ".jpg"},
        {"show me yourself", "self", "self.jpg"},
        {"show meat", "at", "at.jpg"},
        {"can i see a cat?", "cat?", "cat?.jpg"},
    };
    for (const auto& c : cases) {
        host = {};
        EXPECT_EQ(afterRequest(c.typed), c.remaining) << "typed: " << c.typed;
        ASSERT_EQ(host.pictures.size(), 1u) << "typed: " << c.typed;
        EXPECT_EQ(host.pictures[0], dir.file(c.picture)) << "typed: " << c.typed;
        EXPECT_EQ(host.pumps, 1) << "typed: " << c.typed;
        EXPECT_TRUE(host.errors.empty());
    }
}

TEST_F(PictureRequest, AMissingOrForeignPictureShowsNothingAndReportsNothing) {
    std::filesystem::create_directory(dir.file("sub"));
    dir.write("sub/secret.jpg", "picture bytes");
    std::filesystem::create_directory(dir.file("folder.jpg"));
    const struct {
        const char* typed;
        const char* remaining;
    } cases[] = {
        {"show me a dog", "dog"},
        {"show me sub/secret", "sub/secret"},
        {"show me a folder", "folder"},
        {"show me /etc/hostname", "/etc/hostname"},
    };
    for (const auto& c : cases) {
        host = {};
        EXPECT_EQ(afterRequest(c.typed), c.remaining) << "typed: " << c.typed;
        EXPECT_TRUE(host.pictures.empty()) << "typed: " << c.typed;
        EXPECT_TRUE(host.errors.empty()) << "typed: " << c.typed;
    }
}

TEST_F(PictureRequest, ANameLeavingTheDataDirectoryIsTreatedAsMissing) {
    dir.write("secret.jpg", "picture bytes");
    std::filesystem::create_directory(dir.file("inner"));
    std::filesystem::current_path(dir.file("inner"));
    EXPECT_EQ(afterRequest("show me ../secret"), "../secret");
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PictureRequest, AnOrdinaryInputIsLeftAloneAndNothingIsPumped) {
    EXPECT_EQ(afterRequest("Who are you"), " who are you ");
    EXPECT_EQ(afterRequest("show a cat"), " show a cat ");
    EXPECT_TRUE(host.pictures.empty());
    EXPECT_EQ(host.pumps, 0);
}

TEST_F(PictureRequest, TheTurnGoesOnWithTheStrippedName) {
    Conversation c = test::loadedConversation({"cat ~ meow"});
    runTurn(c, "Show me a cat", host);
    ASSERT_EQ(host.traces.size(), 2u);
    EXPECT_EQ(host.traces[0], "processsing cat");
    EXPECT_EQ(host.traces[1], "cat ~ meow 10");
    EXPECT_EQ(c.DATA[1], "cat ~ meow");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Meow."});
}

TEST_F(PictureRequest, AnUndecodablePictureIsReportedAndTheTurnCompletes) {
    host.undecodable = {"cat.jpg"};
    Conversation c = test::loadedConversation({"cat ~ meow"});
    const TurnOutcome outcome = runTurn(c, "show me a cat", host);
    EXPECT_TRUE(host.pictures.empty());
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("cat.jpg"), std::string::npos);
    EXPECT_EQ(outcome.shown, "Meow.");
    EXPECT_EQ(outcome.learnt, "cat ~ meow");
    EXPECT_EQ(host.spoken, std::vector<std::string>{"meow"});
    EXPECT_EQ(dir.read("log.txt"), "user input:=  show me a cat   bots response:= meow\r\n");
}

} // namespace
} // namespace ilvea
