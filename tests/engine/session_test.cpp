#include "engine/session.h"
#include "knowledge/file_error.h"
#include "knowledge/seed.h"
#include "knowledge/write_failure.h"
#include "support/recording_host.h"
#include "support/temp_data_dir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/fsuid.h>
#include <unistd.h>

namespace ilvea {
namespace {

namespace fs = std::filesystem;
using test::TempDataDir;

constexpr std::string_view kFarewell = "Thank you for chatting, good bye for now.";
static_assert(Session::kFarewell == kFarewell);

// The turn's effects go to a RecordingHost; the session's own steps, and every
// line spoken, are kept in order in `events`.
class RecordingSessionHost final : public SessionHost {
public:
    void trace(std::string_view line) override { turn.trace(line); }
    void showPicture(const fs::path& file) override { turn.showPicture(file); }
    void showMessage(std::string_view text) override { turn.showMessage(text); }
    void pumpMessages() override { turn.pumpMessages(); }
    void speak(std::string_view text) override {
        events.push_back("speak " + std::string(text));
        if (onSpeak)
            onSpeak();
        turn.speak(text);
    }
    void reportError(std::string_view message) override { turn.reportError(message); }
    std::uint32_t randomBelow(std::uint32_t bound) override { return turn.randomBelow(bound); }
    void showLine(std::string_view text) override { events.push_back("show " + std::string(text)); }

    test::RecordingHost turn;
    std::vector<std::string> events;
    std::function<void()> onSpeak;
};

// Nothing can be created in the directory while this lives, not even by root:
// the directory is read-only and a root thread checks file access as "nobody".
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const fs::path& directory) : directory_(directory) {
        fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        if (geteuid() == 0)
            setfsuid(65534);
    }
    ~ReadOnlyDirectory() {
        if (geteuid() == 0)
            setfsuid(0);
        fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

private:
    fs::path directory_;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> seedPlus(std::vector<std::string> learnt) {
    std::vector<std::string> records(seedRecords().begin(), seedRecords().end());
    records.insert(records.end(), learnt.begin(), learnt.end());
    return records;
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Session, StartInAnEmptyDirectoryCreatesTheLogAndSeedsTheMemory) {
    TempDataDir dir;
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    session.start(host);
    EXPECT_TRUE(host.turn.errors.empty());
    EXPECT_EQ(dir.read("log.txt"), "");
    EXPECT_EQ(linesOf(dir.read("memory.txt")), seedPlus({}));
    EXPECT_EQ(conversation.DATA.toVector(), seedPlus({}));
    EXPECT_EQ(conversation.NUMOFLINES, 9);
    EXPECT_TRUE(host.events.empty());
}

TEST(Session, StartReportsAFailedLogCreationAndStillLoadsTheMemory) {
    TempDataDir dir;
    dir.write("memory.txt", "hello ~ hi there!\r\n");
    fs::permissions(dir.file("memory.txt"), fs::perms::others_read, fs::perm_options::add);
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    {
        ReadOnlyDirectory readOnly(dir.path());
        session.start(host);
    }
    ASSERT_EQ(host.turn.errors.size(), 1u);
    EXPECT_NE(host.turn.errors[0].find(dir.file("log.txt").string()), std::string::npos)
        << host.turn.errors[0];
    EXPECT_FALSE(dir.exists("log.txt"));
    EXPECT_EQ(conversation.DATA.toVector(), std::vector<std::string>{"hello ~ hi there!"});
    EXPECT_EQ(conversation.NUMOFLINES, 0);
}

TEST(Session, StartWithEveryStepFailingReportsEachAndKeepsTheSeedRecords) {
    TempDataDir dir;
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    {
        ReadOnlyDirectory readOnly(dir.path());
        session.start(host);
    }
    ASSERT_EQ(host.turn.errors.size(), 2u);
    EXPECT_NE(host.turn.errors[0].find("log.txt"), std::string::npos) << host.turn.errors[0];
    EXPECT_NE(host.turn.errors[1].find("memory.txt"), std::string::npos) << host.turn.errors[1];
    EXPECT_FALSE(dir.exists("log.txt"));
    EXPECT_FALSE(dir.exists("memory.txt"));
    // The activation ran all the same: the seed records are the conversation's memory.
    EXPECT_EQ(conversation.DATA.toVector(), seedPlus({}));
    EXPECT_EQ(conversation.NUMOFLINES, 9);
}

TEST(Session, StartReportsAnUnreadableReplacementsFileAndStillSeedsTheMemory) {
    TempDataDir dir;
    fs::create_directory(dir.file("replacements.txt"));
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    session.start(host);
    ASSERT_EQ(host.turn.errors.size(), 1u);
    EXPECT_NE(host.turn.errors[0].find("replacements.txt"), std::string::npos)
        << host.turn.errors[0];
    EXPECT_TRUE(dir.exists("log.txt"));
    EXPECT_EQ(linesOf(dir.read("memory.txt")), seedPlus({}));
    EXPECT_EQ(conversation.NUMOFLINES, 9);
}

TEST(Session, ActivationOnItsOwnThrowsItsFailure) {
    TempDataDir dir;
    fs::create_directory(dir.file("replacements.txt"));
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    session.create(host);
    EXPECT_TRUE(host.turn.errors.empty());
    EXPECT_TRUE(dir.exists("log.txt"));
    EXPECT_FALSE(dir.exists("memory.txt"));
    EXPECT_THROW(session.activate(), FileError);
    // The memory was seeded before the replacements were reported.
    EXPECT_EQ(linesOf(dir.read("memory.txt")), seedPlus({}));
}

TEST(Session, GreetingIsShownThenSpokenForTheHour) {
    TempDataDir dir;
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    EXPECT_EQ(session.greet(14, host), "Good afternoon.");
    // At hour 0 the greeting is empty, and still shown and spoken.
    EXPECT_EQ(session.greet(0, host), "");
    EXPECT_EQ(host.events, (std::vector<std::string>{"show Good afternoon.",
                                                     "speak Good afternoon.", "show ", "speak "}));
    EXPECT_TRUE(host.turn.messages.empty());
}

TEST(Session, EachTurnIsSavedAtOnceAndExitSaysTheFarewellThenSaves) {
    TempDataDir dir;
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    session.start(host);
    const TurnOutcome outcome = session.turn("Who are you", host);
    EXPECT_EQ(outcome.shown, "I am ilvea.");
    EXPECT_EQ(outcome.learnt, "who are you ~ i am ilvea");
    EXPECT_EQ(conversation.DATA.toVector().back(), outcome.learnt);
    EXPECT_EQ(host.turn.messages, std::vector<std::string>{"I am ilvea."});
    // Learnt lines reach memory.txt when their turn ends, not only at Exit.
    EXPECT_EQ(linesOf(dir.read("memory.txt")), seedPlus({outcome.learnt}));

    // A line added without a turn (as the hourly re-seed adds them) waits for a save.
    conversation.DATA.append("added ~ without a turn");
    host.events.clear();
    std::vector<bool> savedWhenSpoken;
    host.onSpeak = [&] {
        savedWhenSpoken.push_back(holds(linesOf(dir.read("memory.txt")), "added ~ without a turn"));
    };
    session.exit(host, [&] {
        host.events.push_back("before save");
        savedWhenSpoken.push_back(holds(linesOf(dir.read("memory.txt")), "added ~ without a turn"));
    });
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"show " + std::string(kFarewell),
                                        "speak " + std::string(kFarewell), "before save"}));
    EXPECT_EQ(savedWhenSpoken, (std::vector<bool>{false, false}));
    EXPECT_EQ(linesOf(dir.read("memory.txt")),
              seedPlus({outcome.learnt, "added ~ without a turn"}));
    EXPECT_TRUE(host.turn.errors.empty());
}

TEST(Session, FailedSavesThrowAfterTheFarewellAndKeepTheFile) {
    TempDataDir dir;
    const std::string memory = "who are you s=bio.sbj ~ i am ilvea\r\n";
    dir.write("memory.txt", memory);
    dir.write("log.txt", "");
    Conversation conversation;
    Session session(conversation, 1);
    RecordingSessionHost host;
    session.start(host);
    bool beforeSaveRan = false;
    {
        test::FileSizeLimit fullDisk(16);
        // The turn's own save fails: reported, and the exchange is not logged either.
        session.turn("who are you", host);
        ASSERT_EQ(host.turn.errors.size(), 1u);
        EXPECT_NE(host.turn.errors[0].find("memory.txt"), std::string::npos);
        host.events.clear();
        EXPECT_THROW(session.exit(host, [&] { beforeSaveRan = true; }), FileError);
    }
    EXPECT_TRUE(beforeSaveRan);
    EXPECT_EQ(host.events, (std::vector<std::string>{"show " + std::string(kFarewell),
                                                     "speak " + std::string(kFarewell)}));
    EXPECT_EQ(dir.read("memory.txt"), memory);
    EXPECT_EQ(dir.read("log.txt"), "");
    // Nothing was lost: a later save still writes the learnt record.
    session.save();
    EXPECT_EQ(linesOf(dir.read("memory.txt")),
              (std::vector<std::string>{"who are you s=bio.sbj ~ i am ilvea",
                                        "who are you ~ i am ilvea"}));
}

TEST(Session, SeededDrawsRepeatAndStayBelowTheirBound) {
    Conversation first;
    Conversation second;
    Conversation other;
    Session a(first, 7);
    Session b(second, 7);
    Session c(other, 8);
    // The draws a seed gave before the session existed, so a seeded run replays as it did.
    std::mt19937 reference(7);
    std::vector<std::uint32_t> fromA;
    std::vector<std::uint32_t> fromC;
    for (std::uint32_t i = 0; i < 200; ++i) {
        const std::uint32_t bound = 1 + (i * 7919) % 30000;
        const std::uint32_t drawn = a.randomBelow(bound);
        EXPECT_LT(drawn, bound);
        EXPECT_EQ(b.randomBelow(bound), drawn) << i;
        EXPECT_EQ(std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(reference), drawn)
            << i;
        fromA.push_back(drawn);
        fromC.push_back(c.randomBelow(bound));
    }
    EXPECT_NE(fromA, fromC);
    EXPECT_EQ(a.randomBelow(1), 0u);
}

} // namespace
} // namespace ilvea
