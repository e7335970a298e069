#include "app/console.h"
#include "knowledge/seed.h"
#include "knowledge/write_failure.h"
#include "speech/speaker.h"
#include "support/recording_speaker.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <sstream>

namespace ilvea {
namespace {

using test::RecordingSpeaker;
using test::TempDataDir;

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

struct Session {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Session runSession(std::string input, bool trace, Speaker* speaker, int hour = 9) {
    std::istringstream in(std::move(input));
    std::ostringstream out;
    std::ostringstream err;
    Session run;
    run.exitCode = runConsole(ConsoleSession{in, out, err, trace, speaker, hour, 7});
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::vector<std::string> seedPlus(std::vector<std::string> learnt) {
    std::vector<std::string> records(seedRecords().begin(), seedRecords().end());
    records.insert(records.end(), learnt.begin(), learnt.end());
    return records;
}

TEST(Console, FirstStartChatsLearnsLogsAndSaysGoodBye) {
    TempDataDir dir;
    RecordingSpeaker speaker;
    const Session run = runSession("Who are you\nhow old are you\r\n", true, &speaker);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"Good morning.", "I am ilvea.", "I am 19.",
                                        "Thank you for chatting, good bye for now."}));
    const std::vector<std::string> trace = linesOf(run.err);
    ASSERT_EQ(trace.size(), 4u) << run.err;
    EXPECT_EQ(trace[0], "processsing  who are you ");
    EXPECT_EQ(trace[1], "who are you s=bio.sbj ~ i am ilvea 30");
    EXPECT_EQ(trace[2], "processsing  how old are you ");
    EXPECT_TRUE(trace[3].starts_with("how old are you s=bio.sbj ~ i am 19 ")) << trace[3];
    EXPECT_EQ(speaker.spoken,
              (std::vector<std::string>{"Good morning.", "i am ilvea", "i am 19",
                                        "Thank you for chatting, good bye for now."}));
    EXPECT_EQ(linesOf(dir.read("memory.txt")),
              seedPlus({"who are you ~ i am ilvea", "how old are you ~ i am 19"}));
    // The log keeps the input as typed, without the line's CR.
    EXPECT_EQ(dir.read("log.txt"), "user input:=  Who are you   bots response:= i am ilvea\r\n"
                                   "user input:=  how old are you   bots response:= i am 19\r\n");
}

TEST(Console, WithoutTraceOrVoiceOnlyTheRepliesAppear) {
    TempDataDir dir;
    dir.write("memory.txt", "hello ~ hi there!\r\n");
    // An empty line is a turn like any other; at hour 0 the greeting line is empty.
    const Session run = runSession("hello\n\n", false, nullptr, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"", "Hi there!.", "I am not sure.",
                                        "Thank you for chatting, good bye for now."}));
    EXPECT_EQ(
        linesOf(dir.read("memory.txt")),
        (std::vector<std::string>{"hello ~ hi there!", "hello ~ hi there", " ~ i am not sure"}));
}

TEST(Console, GreetingFollowsTheHour) {
    const std::vector<std::pair<int, std::string>> cases = {{0, ""},
                                                            {1, "Good morning."},
                                                            {11, "Good morning."},
                                                            {12, "Good afternoon."},
                                                            {17, "Good afternoon."},
                                                            {18, "Good evening. "},
                                                            {23, "Good evening. "}};
    for (const auto& [hour, greeting] : cases) {
        TempDataDir dir;
        const Session run = runSession("", false, nullptr, hour);
        EXPECT_EQ(run.out, greeting + "\nThank you for chatting, good bye for now.\n") << hour;
    }
}

TEST(Console, StartUpErrorsAreReportedAndTheSessionGoesOn) {
    TempDataDir dir;
    // A replacements file that cannot be read.
    std::filesystem::create_directory(dir.file("replacements.txt"));
    const Session run = runSession("who are you\n", false, nullptr);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("replacements.txt"), std::string::npos) << run.err;
    // The memory is loaded all the same (seeded here, as it was missing).
    EXPECT_EQ(linesOf(run.out)[1], "I am ilvea.");
    EXPECT_TRUE(dir.exists("memory.txt"));
}

TEST(Console, FailedFinalSaveNamesThePathKeepsTheFileAndExitsWithOne) {
    TempDataDir dir;
    const std::string memory = "who are you s=bio.sbj ~ i am ilvea\r\n"
                               "is the world flat s=flatearth.sbj ~ of course not\r\n";
    dir.write("memory.txt", memory);
    dir.write("log.txt", "");
    Session run;
    {
        // The turn's learnt line is what the final save must add.
        test::FileSizeLimit fullDisk(16);
        run = runSession("who are you\n", false, nullptr);
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(dir.file("memory.txt").string()), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("memory.txt"), memory);
}

} // namespace
} // namespace ilvea
