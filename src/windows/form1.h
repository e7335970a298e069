#pragma once
// The main window: the persona's picture on the left, the message box and the
// input box on the right, the "System" menu and four timers. It owns the
// conversation state and turns window events into engine calls.

#include "engine/session.h"
#include "knowledge/background_thread.h"
#include "knowledge/record_file.h"
#include "knowledge/tuning.h"
#include "windows/timer_source.h"

#include <QMainWindow>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QKeyEvent;

namespace ilvea {

class RestartOnChangeTimer;
class Speaker;
struct SpeechChoice;
class TForm2;
class TForm3;
class TForm4;

class TForm1 : public QMainWindow {
public:
    // What the window takes from the outside world; tests replace each of them.
    struct Environment {
        // Chooses and opens the voice; its notices are reported once.
        std::function<SpeechChoice()> openSpeech;
        // The hour of the local time, 0 to 23.
        std::function<int()> currentHour;
        // Ends the program with an exit code.
        std::function<void(int)> exitProgram;
        // Makes the four timers: QTimers, or timers on fake time in tests.
        std::shared_ptr<TimerSource> timers = qtTimerSource();
        // From this size on, memory.txt is first read on a thread of its own, so
        // that the window paints and takes keys while it loads.
        std::uintmax_t readMemoryAsideFrom = tuning::kReadMemoryAsideFrom;
    };
    static Environment defaultEnvironment();

    explicit TForm1(Environment environment = defaultEnvironment());
    ~TForm1() override;

    // Handlers, named after their component and event. They throw on failure;
    // the event wiring passes the error to the error report.
    void FormCreate();
    void FormActivate();
    // Key is the typed character; set to null it does not reach Memo2.
    void Memo2KeyPress(QChar& Key);
    void MenuItem4Click(); // "Memory"
    void MenuItem6Click(); // "Speech"
    void MenuItem3Click(); // "Random Messages"
    void MenuItem5Click(); // "About"
    void MenuItem1Click(); // "Exit"
    void Image1Click();
    void Panel7Click();
    void MainMenu1Change();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Timer4Timer();
    // The one speak operation: speaks only while "Speech" is checked, and
    // returns when the speech has ended. Meanwhile the windows paint and answer
    // the window manager; input, menu commands and timer ticks wait.
    void Speak(std::string_view text);

    // Used by the window's turn host.
    void showMessageText(std::string_view text);
    // Loads a picture file into Image1; throws std::runtime_error naming it when
    // it cannot be loaded (the picture shown stays).
    void loadPicture(const std::filesystem::path& file);
    std::uint32_t randomBelow(std::uint32_t bound);

    Conversation conversation;

    QFrame* Panel1 = nullptr;
    QFrame* Panel5 = nullptr;
    QLabel* Image1 = nullptr;
    QSplitter* Splitter3 = nullptr;
    QFrame* Panel6 = nullptr;
    QFrame* Panel7 = nullptr;
    QPushButton* Button1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QFrame* Panel4 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

    QMenu* MenuItem2 = nullptr; // "System"
    QAction* MenuItem4 = nullptr;
    QAction* MenuItem6 = nullptr;
    QAction* MenuItem3 = nullptr;
    QAction* MenuItem5 = nullptr;
    QAction* N1 = nullptr;
    QAction* MenuItem1 = nullptr;

    std::unique_ptr<RestartOnChangeTimer> Timer1;
    std::unique_ptr<RestartOnChangeTimer> Timer2;
    std::unique_ptr<RestartOnChangeTimer> Timer3;
    std::unique_ptr<RestartOnChangeTimer> Timer4;

    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;
    // Form2, Form3 and Form4, each null before the window is created.
    std::array<QWidget*, 3> sideWindows() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildMenu();
    void createSideWindows();
    void watchSideWindow(QWidget* window);
    void runEnterTurn();
    void saveMemory(RecordFile::Durability durability = RecordFile::Durability::Flushed);
    void focusMemo2();
    // Moves the window as little as needed for all of it to be on its screen.
    void keepOnScreen();
    void showSideWindow(QWidget* window);
    bool handleMemo2Key(QKeyEvent* event);
    void activateIfDue();
    // Starts reading a large memory.txt that DATA does not hold aside, then
    // runs `then`, whose reload of the data files keeps the lines read; false
    // when the reload should read it at once.
    bool readMemoryAside(std::function<void()> then);
    void memoryReadAside();
    // After a save merged another writer's lines: reads the data files again.
    void reloadIfDue();
    // Delivers what is held once the search's index, made aside, is ready.
    void waitForSearch();
    void holdKey(const QKeyEvent& event);
    // Input and commands wait while a turn runs, the voice speaks or a large
    // memory is read; they are delivered afterwards, in the order they came.
    bool inputHeld() const;
    // A turn, the voice, a memory read or the search's index holds input now.
    bool stateHoldsInput() const;
    // `replayed`: a held command delivered again, which only a state holds.
    void runOrHold(const std::function<void()>& command, bool replayed = false);
    // After a delivered item was handled: once all have been, what came
    // meanwhile follows them.
    void replayed();
    void timerFired(RestartOnChangeTimer& timer, void (TForm1::*handler)());
    void deliverHeld();
    void sideWindowActivating();
    void toggle(QAction* item);

    Environment environment_;
    std::unique_ptr<Speaker> speaker_;
    // The start, greeting, Exit and random draws the console runs as well.
    Session session_{conversation};
    // The next activation reloads the data files: at the first showing and after
    // one of the side windows was active.
    bool activationDue_ = true;
    bool activatedOnce_ = false;
    bool lastActiveWasMain_ = false;
    // The window was active once, so its frame is known.
    bool framed_ = false;
    // A turn is running; further key presses wait until it has ended.
    bool turnRunning_ = false;
    // memory.txt is being read aside before a reload; keys wait, and the menu
    // with them.
    bool readingMemory_ = false;
    // The reload running now follows a read aside: it does not start another.
    bool memoryJustRead_ = false;
    std::function<void()> afterMemoryRead_;
    RecordList memoryRead_;
    RecordFile memoryReadFile_;
    BackgroundThread memoryReader_;
    // The voice is speaking; see Speak.
    bool speaking_ = false;
    // An Enter waits for the search's index instead of a turn waiting for it on
    // this thread; what comes after it waits too.
    bool waitingForSearch_ = false;
    // Held keys and commands delivered but not handled yet: input that comes
    // meanwhile waits behind them, so that nothing overtakes them.
    int replaying_ = 0;
    // Each posts its input or command to the event loop again.
    std::vector<std::function<void()>> held_;
    // Timers with a tick among `held_`: one is enough, as a timer's ticks do
    // not pile up.
    std::vector<const RestartOnChangeTimer*> ticksHeld_;
};

} // namespace ilvea
