#pragma once
// A main window in a fresh data directory, speaking into a recorder, with a
// clock, timers on fake time and an exit that the test controls.

#include "fake_timer_source.h"
#include "support/temp_data_dir.h"
#include "windows/form1.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ilvea::test {

class RecordingSpeaker;

class Form1Fixture {
public:
    struct Options {
        bool speechAvailable = true;
        bool show = true;
        // memory.txt from this size on is read aside (the default: never).
        std::uintmax_t readMemoryAsideFrom = UINTMAX_MAX;
    };
    Form1Fixture();
    explicit Form1Fixture(Options options);
    ~Form1Fixture();

    // Creates the window (and shows it, waiting until it is active).
    void start();
    void showAndActivate();
    TForm1& form() { return *form_; }
    const std::vector<std::string>& spoken() const;
    // Lines of the file, without their CR LF.
    std::vector<std::string> lines(std::string_view file) const;
    std::vector<std::string> dataRecords() const;
    // Types text into Memo2 through key events, then Enter when asked.
    void type(const QString& text, bool enter);

    TempDataDir dir;
    int hour = 10;
    // When set before start(), the voice instead of the recorder (spoken() then stays empty).
    std::function<std::unique_ptr<Speaker>()> voice;
    // The window's timers fire only when the test moves this time on.
    std::shared_ptr<FakeTimerSource> time = std::make_shared<FakeTimerSource>();
    std::vector<int> exitCodes;

private:
    Options options_;
    RecordingSpeaker* speaker_ = nullptr;
    std::unique_ptr<TForm1> form_;
};

} // namespace ilvea::test
