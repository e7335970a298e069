#include "app/console.h"

#include "engine/session.h"
#include "speech/speech_choice.h"

#include <ctime>
#include <exception>
#include <istream>
#include <ostream>
#include <string>

namespace ilvea {
namespace {

class ConsoleHost final : public SessionHost {
public:
    ConsoleHost(const ConsoleSession& options, Session& session)
        : options_(options), session_(session) {}

    void trace(std::string_view line) override {
        if (options_.trace)
            options_.err << line << '\n' << std::flush;
    }
    // There is no picture box; the engine has already checked that the file exists.
    void showPicture(const std::filesystem::path&) override {}
    void showMessage(std::string_view text) override { messageBox = text; }
    void pumpMessages() override {}
    void speak(std::string_view text) override {
        // A signal cuts the speech short, so that the save follows at once.
        if (options_.speaker)
            speakToTheEnd(*options_.speaker, text, options_.stopRequested);
    }
    void reportError(std::string_view message) override {
        options_.err << "ilvea: " << message << '\n' << std::flush;
    }
    std::uint32_t randomBelow(std::uint32_t bound) override { return session_.randomBelow(bound); }
    void showLine(std::string_view text) override { printLine(text); }

    void printLine(std::string_view line) { options_.out << line << '\n' << std::flush; }

    std::string messageBox;

private:
    const ConsoleSession& options_;
    Session& session_;
};

} // namespace

int runConsole(const ConsoleSession& options) {
    Conversation conversation;
    Session session(conversation, options.seed);
    ConsoleHost host(options, session);

    // The window's creation and first activation; what fails is reported and the session goes on.
    session.start(host);
    if (options.inputIsTerminal)
        options.err << "Type a message and press Enter; Ctrl+D ends.\n" << std::flush;
    session.greet(options.hour, host);

    const auto stop = [&] {
        return (options.stopRequested && options.stopRequested()) || !options.out;
    };
    for (std::string line; !stop() && std::getline(options.in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            session.turn(line, host);
        } catch (const std::exception& error) {
            host.reportError(error.what());
        }
        host.printLine(host.messageBox);
    }

    try {
        session.exit(host);
    } catch (const std::exception& error) {
        host.reportError(error.what());
        return 1;
    }
    return 0;
}

std::unique_ptr<Speaker> openConsoleSpeaker(bool mute, std::ostream& err) {
    if (mute)
        return nullptr;
    SpeechChoice speech = openDesktopSpeech();
    for (const std::string& notice : speech.notices)
        err << "ilvea: " << notice << '\n';
    if (speech.backEnd == SpeechChoice::BackEnd::Silent)
        return nullptr;
    return std::move(speech.speaker);
}

int localHour() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour;
}

} // namespace ilvea
