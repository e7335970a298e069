#include "app/console.h"

#include "engine/turn.h"
#include "knowledge/data_files.h"
#include "speech/speaker.h"

#include <ctime>
#include <exception>
#include <istream>
#include <ostream>
#include <random>
#include <string>

namespace ilvea {
namespace {

constexpr std::string_view kFarewell = "Thank you for chatting, good bye for now.";

class ConsoleHost final : public TurnHost {
public:
    explicit ConsoleHost(const ConsoleSession& session)
        : session_(session), random_(session.seed) {}

    void trace(std::string_view line) override {
        if (session_.trace)
            session_.err << line << '\n' << std::flush;
    }
    // There is no picture box; the engine has already checked that the file exists.
    void showPicture(const std::filesystem::path&) override {}
    void showMessage(std::string_view text) override { messageBox = text; }
    void pumpMessages() override {}
    void speak(std::string_view text) override {
        if (session_.speaker)
            session_.speaker->speak(text);
    }
    void reportError(std::string_view message) override {
        session_.err << "ilvea: " << message << '\n' << std::flush;
    }
    std::uint32_t randomBelow(std::uint32_t bound) override {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random_);
    }

    std::string messageBox;

private:
    const ConsoleSession& session_;
    std::mt19937 random_;
};

void printLine(std::ostream& out, std::string_view line) {
    out << line << '\n' << std::flush;
}

} // namespace

int runConsole(const ConsoleSession& session) {
    ConsoleHost host(session);
    Conversation conversation;

    // The window's creation and first activation; what fails is reported and the session goes on.
    try {
        createLogIfMissing();
    } catch (const std::exception& error) {
        host.reportError(error.what());
    }
    try {
        reloadFromDataFiles(conversation);
    } catch (const std::exception& error) {
        host.reportError(error.what());
    }

    const std::string greeting = greetingForHour(session.hour);
    printLine(session.out, greeting);
    host.speak(greeting);

    for (std::string line; std::getline(session.in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            runTurn(conversation, line, host);
        } catch (const std::exception& error) {
            host.reportError(error.what());
        }
        printLine(session.out, host.messageBox);
    }

    printLine(session.out, kFarewell);
    host.speak(kFarewell);
    try {
        saveMemory(conversation);
    } catch (const std::exception& error) {
        host.reportError(error.what());
        return 1;
    }
    return 0;
}

std::unique_ptr<Speaker> openConsoleSpeaker(bool mute, std::ostream& err) {
    if (mute)
        return nullptr;
    try {
        return openEspeakSpeaker();
    } catch (const std::exception& error) {
        err << "ilvea: " << error.what() << '\n';
        return nullptr;
    }
}

int localHour() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour;
}

} // namespace ilvea
