#include "app/command_line.h"
#include "app/console.h"
#include "app/version.h"
#include "app/window_mode.h"
#include "knowledge/first_use.h"
#include "speech/speaker.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

int chatInTerminal(bool trace, bool mute) {
    const std::unique_ptr<ilvea::Speaker> speaker = ilvea::openConsoleSpeaker(mute, std::cerr);
    return ilvea::runConsole(ilvea::ConsoleSession{
        .in = std::cin,
        .out = std::cout,
        .err = std::cerr,
        .trace = trace,
        .speaker = speaker.get(),
        .hour = ilvea::localHour(),
        .seed = static_cast<std::uint32_t>(std::time(nullptr)),
    });
}

// A start from the desktop menu gets whatever working directory the desktop
// chose; Ilvea's data lives in the user's data directory instead, filled from
// the installed sample data the first time and never overwritten afterwards.
bool enterUserDataDirectory() {
    try {
        const std::filesystem::path dataDir = ilvea::userDataDirectory();
        ilvea::fillDataDirectoryOnFirstUse(dataDir, ilvea::installedSampleDirectory());
        std::filesystem::current_path(dataDir);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "ilvea: " << error.what() << "\n";
        return false;
    }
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
    case Mode::Invalid:
        std::cerr << "ilvea: " << options.error << "\nTry 'ilvea --help' for more information.\n";
        return 2;
    case Mode::Console:
    case Mode::Window:
        break;
    }
    if (options.desktop && !enterUserDataDirectory())
        return 1;
    if (options.mode == Mode::Console)
        return chatInTerminal(options.trace, options.mute);
    if (!ilvea::displayAvailable(std::getenv)) {
        std::cerr << "ilvea: no display found, chatting in the terminal instead\n";
        return chatInTerminal(false, false);
    }
    return ilvea::runWindow(argc, argv);
}
