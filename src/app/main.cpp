#include "app/command_line.h"
#include "app/console.h"
#include "app/import_command.h"
#include "app/platform_choice.h"
#include "app/termination_signals.h"
#include "app/version.h"
#include "app/window_mode.h"
#include "knowledge/append_journal.h"
#include "knowledge/data_directory_lock.h"
#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/first_use.h"
#include "speech/speaker.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

int chatInTerminal(bool trace, bool mute) {
    // A closed terminal, Ctrl-C, a logout, or a reader that goes away end the
    // chat like the end of input: farewell and save.
    ilvea::catchTerminationSignals(true);
    std::signal(SIGPIPE, SIG_IGN);
    const std::unique_ptr<ilvea::Speaker> speaker = ilvea::openConsoleSpeaker(mute, std::cerr);
    return ilvea::runConsole(ilvea::ConsoleSession{
        .in = std::cin,
        .out = std::cout,
        .err = std::cerr,
        .trace = trace,
        .speaker = speaker.get(),
        .hour = ilvea::localHour(),
        .seed = static_cast<std::uint32_t>(std::time(nullptr)),
        .inputIsTerminal = ::isatty(STDIN_FILENO) == 1,
        .stopRequested = ilvea::terminationRequested,
    });
}

// A start from the desktop menu gets whatever working directory the desktop
// chose; Ilvea's data lives in the user's data directory instead. It is created
// when missing and made the working directory.
bool enterUserDataDirectory() {
    const std::filesystem::path dataDir = ilvea::userDataDirectory();
    std::error_code error;
    std::string failed;
    std::filesystem::create_directories(dataDir, error);
    if (error)
        failed = "Cannot create the data directory";
    else if (std::filesystem::current_path(dataDir, error); error)
        failed = "Cannot enter the data directory";
    if (!failed.empty()) {
        const ilvea::FileError report(dataDir, failed + " (" + error.message() + ")");
        std::cerr << "ilvea: " << report.what() << "\n";
        return false;
    }
    return true;
}

std::string inUseMessage(const std::filesystem::path& dataDir) {
    return "Another Ilvea is already using the data folder \"" + dataDir.string() +
           "\". Close it first: two of them would each save over what the other learnt.";
}

} // namespace

int main(int argc, char** argv) {
    using Mode = ilvea::CommandLine::Mode;
    const ilvea::CommandLine options =
        ilvea::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.mode) {
    case Mode::Help:
        std::cout << ilvea::usageText();
        return 0;
    case Mode::Version:
        std::cout << ilvea::versionReport();
        return 0;
    case Mode::SpeechInfo:
        std::cout << ilvea::speechInfoReport(std::cerr);
        return 0;
    case Mode::Invalid:
        std::cerr << "ilvea: " << options.error << "\nTry 'ilvea --help' for more information.\n";
        return 2;
    case Mode::Console:
    case Mode::Window:
    case Mode::Import:
    case Mode::Export:
        break;
    }
    // Import and export work on the data folder like the console: no window.
    const bool dataCommand = options.mode == Mode::Import || options.mode == Mode::Export;
    // A file-size limit then makes a write fail with an error that the save
    // handles, instead of killing the program half-way through it.
    std::signal(SIGXFSZ, SIG_IGN);

    bool console = options.mode == Mode::Console || dataCommand;
    if (!console) {
        const ilvea::PlatformChoice platform = ilvea::choosePlatform(ilvea::systemPlatformProbes());
        if (!platform.notice.empty())
            std::cerr << "ilvea: " << platform.notice << "\n";
        if (!platform.platform.empty())
            ::setenv("QT_QPA_PLATFORM", platform.platform.c_str(), 1);
        console = !platform.window;
    }
    // The files named to import or export stay those of the directory started in.
    std::error_code noStartDir;
    const std::filesystem::path startDir = std::filesystem::current_path(noStartDir);
    if (options.desktop && !enterUserDataDirectory())
        return 1;

    // Nothing in the data folder is read or written before the lock is held.
    const std::filesystem::path dataDir = std::filesystem::current_path();
    std::optional<ilvea::DataDirectoryLock> lock;
    try {
        lock = ilvea::DataDirectoryLock::tryAcquire(dataDir);
    } catch (const std::exception& error) {
        std::cerr << "ilvea: " << error.what() << "\n";
        return 1;
    }
    if (!lock) {
        if (console) {
            std::cerr << "ilvea: " << inUseMessage(dataDir) << "\n";
            return 1;
        }
        return ilvea::showRunningWindow(argc, argv, dataDir, inUseMessage(dataDir));
    }
    // What a crash in the middle of a save left behind goes first.
    ilvea::removeLeftoverTemporaryFiles(dataDir);
    ilvea::repairInterruptedAppend(dataDir / ilvea::kMemoryFile);
    if (options.desktop) {
        try {
            ilvea::copyMissingSampleFiles(dataDir, ilvea::installedSampleDirectory());
        } catch (const std::exception& error) {
            std::cerr << "ilvea: " << error.what() << "\n";
            return 1;
        }
    }

    if (options.mode == Mode::Import)
        return ilvea::runImport({options.importFiles, startDir, options.format, options.dryRun,
                                 ::isatty(STDERR_FILENO) == 1},
                                std::cout, std::cerr);
    if (options.mode == Mode::Export)
        return ilvea::runExport(startDir / options.exportFile, options.format, std::cout,
                                std::cerr);
    if (console)
        return chatInTerminal(options.trace, options.mute);
    return ilvea::runWindow(argc, argv, dataDir);
}
