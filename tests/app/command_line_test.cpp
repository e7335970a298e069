#include "app/command_line.h"

#include <gtest/gtest.h>
#include <map>

namespace ilvea {
namespace {

using Mode = CommandLine::Mode;

struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    bool trace;
    bool mute;
    std::string error;
    bool desktop = false;
};

TEST(CommandLine, ModesFlagsAndRefusals) {
    const std::vector<Case> cases = {
        {{}, Mode::Window, false, false, ""},
        {{"--console"}, Mode::Console, false, false, ""},
        {{"--console", "--trace"}, Mode::Console, true, false, ""},
        {{"--mute", "--console"}, Mode::Console, false, true, ""},
        {{"--console", "--trace", "--mute"}, Mode::Console, true, true, ""},
        {{"--help"}, Mode::Help, false, false, ""},
        {{"--console", "--help"}, Mode::Help, false, false, ""},
        {{"-h"}, Mode::Help, false, false, ""},
        {{"--desktop", "-h"}, Mode::Help, false, false, "", true},
        {{"--version"}, Mode::Version, false, false, ""},
        {{"--speech-info"}, Mode::SpeechInfo, false, false, ""},
        {{"--version", "--speech-info"}, Mode::Version, false, false, ""},
        {{"--verbose"}, Mode::Invalid, false, false, "unknown option '--verbose'"},
        {{"--console", "-x"}, Mode::Invalid, false, false, "unknown option '-x'"},
        {{"--help", "--nope"}, Mode::Invalid, false, false, "unknown option '--nope'"},
        {{"memory.txt"}, Mode::Invalid, false, false, "unexpected argument 'memory.txt'"},
        {{"--trace"}, Mode::Invalid, true, false, "--trace needs --console"},
        {{"--mute"}, Mode::Invalid, false, true, "--mute needs --console"},
        {{"--desktop"}, Mode::Window, false, false, "", true},
        {{"--desktop", "--console", "--mute"}, Mode::Console, false, true, "", true},
        {{"--desktop", "--trace"}, Mode::Invalid, true, false, "--trace needs --console", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.trace, c.trace);
        EXPECT_EQ(parsed.mute, c.mute);
        EXPECT_EQ(parsed.desktop, c.desktop);
    }
}

struct DataCommandCase {
    std::vector<std::string> arguments;
    Mode mode;
    std::vector<std::string> importFiles;
    std::string exportFile;
    std::string format;
    bool dryRun;
    std::string error;
};

TEST(CommandLine, ImportTakesFilesUpToTheNextOptionAndExportOneFile) {
    const std::vector<DataCommandCase> cases = {
        {{"--import", "a.csv", "b.yml"}, Mode::Import, {"a.csv", "b.yml"}, "", "", false, ""},
        {{"--import", "a", "--format", "tsv", "--dry-run"},
         Mode::Import,
         {"a"},
         "",
         "tsv",
         true,
         ""},
        {{"--desktop", "--import", "x", "y"}, Mode::Import, {"x", "y"}, "", "", false, ""},
        {{"--format=jsonl", "--export", "out"}, Mode::Export, {}, "out", "jsonl", false, ""},
        {{"--import"}, Mode::Invalid, {}, "", "", false, "--import needs at least one file"},
        {{"--export"}, Mode::Invalid, {}, "", "", false, "--export needs a file"},
        {{"--import", "a", "--format"},
         Mode::Invalid,
         {"a"},
         "",
         "",
         false,
         "--format needs a name"},
        {{"--import", "a", "--export", "b"},
         Mode::Invalid,
         {"a"},
         "b",
         "",
         false,
         "--import and --export cannot be used together"},
        {{"--console", "--import", "a"},
         Mode::Invalid,
         {"a"},
         "",
         "",
         false,
         "--import cannot be used with --console, --trace or --mute"},
        {{"--dry-run"}, Mode::Invalid, {}, "", "", true, "--dry-run needs --import"},
        {{"--dry-run", "--export", "b"},
         Mode::Invalid,
         {},
         "b",
         "",
         true,
         "--dry-run needs --import"},
        {{"--format", "csv"},
         Mode::Invalid,
         {},
         "",
         "csv",
         false,
         "--format needs --import or --export"},
        {{"--import", "a", "--help"}, Mode::Help, {"a"}, "", "", false, ""},
    };
    for (const DataCommandCase& c : cases) {
        const CommandLine parsed = parseCommandLine(c.arguments);
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += argument + " ";
        EXPECT_EQ(parsed.mode, c.mode) << joined;
        EXPECT_EQ(parsed.importFiles, c.importFiles) << joined;
        EXPECT_EQ(parsed.exportFile, c.exportFile) << joined;
        EXPECT_EQ(parsed.format, c.format) << joined;
        EXPECT_EQ(parsed.dryRun, c.dryRun) << joined;
        EXPECT_EQ(parsed.error, c.error) << joined;
    }
}

} // namespace
} // namespace ilvea
