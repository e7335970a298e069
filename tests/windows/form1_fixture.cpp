#include "form1_fixture.h"

#include "speech/speech_choice.h"
#include "support/recording_speaker.h"
#include "window_test_main.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <sstream>
#include <stdexcept>

namespace ilvea::test {

Form1Fixture::Form1Fixture() : Form1Fixture(Options{}) {}

Form1Fixture::Form1Fixture(Options options) : options_(options) {
    reportedErrors().clear();
}

Form1Fixture::~Form1Fixture() {
    form_.reset();
    reportedErrors().clear();
}

void Form1Fixture::start() {
    TForm1::Environment environment;
    environment.openSpeech = [this] {
        SpeechChoice speech;
        if (!options_.speechAvailable) {
            speech.speaker = std::make_unique<SilentSpeaker>();
            speech.notices.push_back("Speech is not available: no audio device");
            return speech;
        }
        if (voice) {
            speech.speaker = voice();
            return speech;
        }
        auto speaker = std::make_unique<RecordingSpeaker>();
        speaker_ = speaker.get();
        speech.speaker = std::move(speaker);
        return speech;
    };
    environment.currentHour = [this] { return hour; };
    environment.exitProgram = [this](int code) { exitCodes.push_back(code); };
    environment.timers = time;
    environment.readMemoryAsideFrom = options_.readMemoryAsideFrom;
    form_ = std::make_unique<TForm1>(environment);
    if (options_.show)
        showAndActivate();
}

void Form1Fixture::showAndActivate() {
    form_->show();
    form_->activateWindow();
    if (!QTest::qWaitForWindowActive(form_.get()))
        throw std::runtime_error("the main window did not become active");
}

const std::vector<std::string>& Form1Fixture::spoken() const {
    static const std::vector<std::string> nothing;
    return speaker_ ? speaker_->spoken : nothing;
}

std::vector<std::string> Form1Fixture::lines(std::string_view file) const {
    std::vector<std::string> result;
    std::istringstream in(dir.read(file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> Form1Fixture::dataRecords() const {
    return form_->conversation.DATA.toVector();
}

void Form1Fixture::type(const QString& text, bool enter) {
    QTest::keyClicks(form_->Memo2, text);
    if (enter)
        QTest::keyClick(form_->Memo2, Qt::Key_Return);
}

} // namespace ilvea::test
