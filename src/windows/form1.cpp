#include "windows/form1.h"

#include "engine/activation.h"
#include "engine/random_message.h"
#include "knowledge/data_files.h"
#include "knowledge/seed.h"
#include "speech/speech_choice.h"
#include "windows/error_report.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/pressable.h"
#include "windows/program_version.h"
#include "windows/restart_on_change_timer.h"
#include "windows/screen_fit.h"
#include "windows/text_box_style.h"
#include "windows/window_host.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

// The built-in picture lives in a static library; its resource has to be
// registered by hand or the linker drops it.
static void registerBuiltInResources() {
    Q_INIT_RESOURCE(resources);
}

namespace ilvea {
namespace {

QFrame* panel(QFrame::Shadow shadow) {
    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::Panel | shadow);
    return frame;
}

// A layout without margins that makes `child` fill `parent`.
void fill(QWidget* parent, QWidget* child) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(parent->contentsMargins());
    layout->setSpacing(0);
    layout->addWidget(child);
}

QPlainTextEdit* memo(const QString& text, Qt::ScrollBarPolicy verticalScrollBar) {
    auto* box = new QPlainTextEdit(text);
    styleTextBox(*box, {.verticalScrollBar = verticalScrollBar});
    return box;
}

bool isLeftClick(QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// Space or Enter on a focused picture or strip stands for a click, as on a button.
bool isPress(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
           key->key() == Qt::Key_Enter;
}

// Tab and Shift+Tab leave the input box, as the key moves between boxes.
bool isFocusMove(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    return key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
}

} // namespace

TForm1::Environment TForm1::defaultEnvironment() {
    return Environment{
        [] { return openDesktopSpeech(); },
        [] { return QTime::currentTime().hour(); },
        [](int code) { QCoreApplication::exit(code); },
    };
}

TForm1::TForm1(Environment environment) : environment_(std::move(environment)) {
    registerBuiltInResources();
    // A turn's save that merged reads memory.txt again after the turn, aside when large.
    conversation.reloadMergedLater = true;
    setWindowTitle(QStringLiteral("Ilvea (V%1)").arg(QLatin1String(programVersion())));
    buildLayout();
    buildMenu();
    // The client area is 617 x 312 below the menu bar, at its laid-out place.
    resize(617, 312 + menuBar()->sizeHint().height());
    move(315, 126);
    keepOnScreen();
    TimerSource& timers = *environment_.timers;
    Timer1 = std::make_unique<RestartOnChangeTimer>(
        timers, 500, true, [this] { timerFired(*Timer1, &TForm1::Timer1Timer); });
    Timer2 = std::make_unique<RestartOnChangeTimer>(
        timers, 6000, false, [this] { timerFired(*Timer2, &TForm1::Timer2Timer); });
    Timer3 = std::make_unique<RestartOnChangeTimer>(
        timers, 6000, false, [this] { timerFired(*Timer3, &TForm1::Timer3Timer); });
    Timer4 = std::make_unique<RestartOnChangeTimer>(
        timers, 3600000, false, [this] { timerFired(*Timer4, &TForm1::Timer4Timer); });
    FormCreate();
    createSideWindows();
}

TForm1::~TForm1() {
    memoryReader_.join();
    Memo2->removeEventFilter(this);
    for (QWidget* window : sideWindows())
        window->removeEventFilter(this);
}

std::array<QWidget*, 3> TForm1::sideWindows() const {
    return {Form2.get(), Form3.get(), Form4.get()};
}

void TForm1::buildLayout() {
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setHandleWidth(7);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    Panel1 = panel(QFrame::Raised);
    Splitter3 = new QSplitter(Qt::Vertical);
    Splitter3->setHandleWidth(7);
    Splitter3->setChildrenCollapsible(false);
    fill(Panel1, Splitter3);

    Panel5 = panel(QFrame::Plain);
    Panel5->setFrameStyle(QFrame::NoFrame);
    Image1 = new PressablePicture;
    Image1->setAccessibleName(QStringLiteral("Picture"));
    Image1->setScaledContents(true);
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    Image1->setPixmap(QPixmap(QStringLiteral(":/ilvea/builtin.jpg")));
    fill(Panel5, Image1);

    Panel6 = panel(QFrame::Raised);
    Panel7 = new PressableStrip;
    Panel7->setAccessibleName(QStringLiteral("Debug strip"));
    Panel7->setFixedHeight(27);
    auto* column = new QVBoxLayout(Panel6);
    column->setContentsMargins(Panel6->contentsMargins());
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(Panel7);
    // Laid out but never shown.
    Button1 = new QPushButton(QStringLiteral("Convert data"), Panel6);
    Button1->setGeometry(8, 20, 121, 29);
    Button1->hide();

    Splitter3->addWidget(Panel5);
    Splitter3->addWidget(Panel6);
    Splitter3->setStretchFactor(1, 1);
    Splitter3->setSizes({232, 71});

    Panel2 = panel(QFrame::Raised);
    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setHandleWidth(5);
    Splitter2->setChildrenCollapsible(false);
    fill(Panel2, Splitter2);
    Panel3 = panel(QFrame::Raised);
    Memo1 = memo(QStringLiteral("Messages will appear here."), Qt::ScrollBarAsNeeded);
    Memo1->setAccessibleName(QStringLiteral("Messages"));
    fill(Panel3, Memo1);
    Panel4 = panel(QFrame::Raised);
    Memo2 = memo(QStringLiteral("Type your messages here."), Qt::ScrollBarAlwaysOn);
    Memo2->setAccessibleName(QStringLiteral("Your message"));
    fill(Panel4, Memo2);
    Splitter2->addWidget(Panel3);
    Splitter2->addWidget(Panel4);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({154, 151});

    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({144, 466});

    // Tab goes round the picture, the strip, the message box and the input box.
    setTabOrder(Image1, Panel7);
    setTabOrder(Panel7, Memo1);
    setTabOrder(Memo1, Memo2);

    Memo2->installEventFilter(this);
    Image1->installEventFilter(this);
    Panel7->installEventFilter(this);
}

void TForm1::buildMenu() {
    MenuItem2 = menuBar()->addMenu(QStringLiteral("&System"));
    MenuItem4 = MenuItem2->addAction(QStringLiteral("&Memory"));
    MenuItem6 = MenuItem2->addAction(QStringLiteral("&Speech"));
    MenuItem6->setCheckable(true);
    MenuItem6->setChecked(true);
    MenuItem3 = MenuItem2->addAction(QStringLiteral("&Random Messages"));
    MenuItem3->setCheckable(true);
    MenuItem5 = MenuItem2->addAction(QStringLiteral("&About"));
    MenuItem5->setShortcut(QKeySequence::HelpContents);
    N1 = MenuItem2->addSeparator();
    MenuItem1 = MenuItem2->addAction(QStringLiteral("E&xit"));
    // F10 opens the menu, as on other desktop programs.
    auto* openMenu = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(openMenu, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(MenuItem2->menuAction()); });

    auto bind = [this](QAction* item, void (TForm1::*handler)()) {
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            // A checkable action flips itself before it reports the click; the
            // handlers own the check marks, so give the old state back first.
            if (item->isCheckable()) {
                const QSignalBlocker quiet(item);
                item->setChecked(!checked);
            }
            runOrHold(
                [this, handler] { runReportingErrors([this, handler] { (this->*handler)(); }); });
        });
        connect(item, &QAction::enabledChanged, this,
                [this] { runReportingErrors([this] { MainMenu1Change(); }); });
    };
    bind(MenuItem4, &TForm1::MenuItem4Click);
    bind(MenuItem6, &TForm1::MenuItem6Click);
    bind(MenuItem3, &TForm1::MenuItem3Click);
    bind(MenuItem5, &TForm1::MenuItem5Click);
    bind(MenuItem1, &TForm1::MenuItem1Click);
    // Items added or removed later count as a change of the menu; check marks do not.
    MenuItem2->installEventFilter(this);
}

void TForm1::createSideWindows() {
    Form2 = std::make_unique<TForm2>();
    Form3 = std::make_unique<TForm3>();
    Form4 = std::make_unique<TForm4>();
    for (QWidget* window : sideWindows())
        window->installEventFilter(this);
}

void TForm1::FormCreate() {
    // The user types from the start: a notice stays clear of the input box.
    setNoticeKeepsClearOf(Memo2);
    // Each step stands on its own: a failing one is reported and the rest still run.
    try {
        SpeechChoice speech = environment_.openSpeech();
        speaker_ = std::move(speech.speaker);
        // The program goes on, silently if need be; the notice must not hold up typing.
        QStringList notices;
        for (const std::string& notice : speech.notices)
            notices << QString::fromStdString(notice);
        if (!notices.isEmpty())
            reportNotice(notices.join(QLatin1Char('\n')));
    } catch (const std::exception& error) {
        reportNotice(QString::fromStdString(error.what()));
    } catch (...) {
        reportNotice(QStringLiteral("Speech is not available."));
    }
    if (!speaker_)
        speaker_ = std::make_unique<SilentSpeaker>();
    runReportingErrors([this] { loadPicture(dataFile(kStartupPicture)); });
    WindowHost host(*this);
    session_.create(host);
}

void TForm1::FormActivate() {
    session_.activate();
    Timer3->setInterval(300000);
}

void TForm1::Memo2KeyPress(QChar& Key) {
    Timer2->setEnabled(false);
    Timer3->setEnabled(false);
    Timer4->setEnabled(false);
    if (Key == QLatin1Char('\r')) {
        Key = QChar();
        runEnterTurn();
    }
    Timer3->setEnabled(true);
    Timer4->setEnabled(true);
}

void TForm1::runEnterTurn() {
    WindowHost host(*this);
    // Whatever happens in the turn, its trace reaches the debug window and the
    // keys typed meanwhile are delivered afterwards.
    struct TurnEnd {
        TForm1& form;
        WindowHost& host;
        ~TurnEnd() {
            form.turnRunning_ = false;
            form.Form4->appendTraceLines(host.traceLines);
            form.reloadIfDue();
            form.deliverHeld();
        }
    } end{*this, host};
    turnRunning_ = true;

    session_.turn(Memo2->toPlainText().toStdString(), host);
    Memo2->clear();
    if (MenuItem3->isChecked()) {
        Timer2->setInterval(1000 + static_cast<int>(randomBelow(5000)));
        Timer2->setEnabled(true);
    }
}

void TForm1::MenuItem4Click() {
    // The editor reads what is written; the flush to disk follows aside.
    saveMemory(RecordFile::Durability::Deferred);
    releaseSearch(conversation);
    Timer2->setEnabled(false);
    Timer4->setEnabled(false);
    showSideWindow(Form2.get());
}

void TForm1::MenuItem6Click() {
    toggle(MenuItem6);
}

void TForm1::MenuItem3Click() {
    toggle(MenuItem3);
}

void TForm1::MenuItem5Click() {
    Timer2->setEnabled(false);
    Timer4->setEnabled(false);
    showSideWindow(Form3.get());
}

void TForm1::MenuItem1Click() {
    WindowHost host(*this);
    session_.exit(host, [this] {
        Timer1->setEnabled(false);
        Timer2->setEnabled(false);
    });
    environment_.exitProgram(0);
}

void TForm1::Image1Click() {
    const std::uint32_t number = 1 + randomBelow(24);
    loadPicture(dataFile("ilvea" + std::to_string(number) + ".jpg"));
}

void TForm1::Panel7Click() {
    showSideWindow(Form4.get());
    MenuItem3->setChecked(false);
}

void TForm1::MainMenu1Change() {
    Timer2->setEnabled(false);
}

void TForm1::Timer1Timer() {
    // The greeting waits for the first load of the data files and never breaks into a turn.
    if (!activatedOnce_ || turnRunning_)
        return;
    focusMemo2();
    Memo2->clear();
    Timer1->setInterval(20000);
    WindowHost host(*this);
    session_.greet(environment_.currentHour(), host);
    Timer1->setEnabled(false);
    Timer4->setEnabled(true);
}

void TForm1::Timer2Timer() {
    WindowHost host(*this);
    const std::optional<std::string> message = drawRandomMessage(conversation, host);
    if (!message) {
        // Nothing to volunteer: the message box keeps what it shows.
        Timer2->setEnabled(false);
        return;
    }
    showMessageText(*message);
    Speak(*message);
    if (MenuItem3->isChecked())
        Timer2->setInterval(2000 + static_cast<int>(randomBelow(30000)));
    else
        Timer2->setEnabled(false);
}

void TForm1::Timer3Timer() {
    conversation.SUBJECTS.clear();
}

void TForm1::Timer4Timer() {
    BUILDMAINDATA(conversation.DATA);
    saveMemory(RecordFile::Durability::Deferred);
    reloadIfDue();
    focusMemo2();
}

void TForm1::Speak(std::string_view text) {
    if (!MenuItem6->isChecked())
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        speakToTheEnd(*speaker_, text);
        return;
    }
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    speaking_ = true;
    speaker_->start(text, [ended, dispatcher] {
        ended->store(true);
        dispatcher->wakeUp();
    });
    // The speak ends only with the speech, so the caller's next steps keep
    // their order; meanwhile everything but the user's input is handled.
    while (!ended->load())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    speaking_ = false;
    // After a turn's speech the turn's end delivers them.
    if (!inputHeld())
        deliverHeld();
}

void TForm1::showMessageText(std::string_view text) {
    Memo1->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TForm1::loadPicture(const std::filesystem::path& file) {
    QPixmap picture;
    if (!picture.load(QString::fromStdString(file.string())))
        throw std::runtime_error("Cannot load the picture \"" + file.string() + "\"");
    Image1->setPixmap(picture);
}

std::uint32_t TForm1::randomBelow(std::uint32_t bound) {
    return session_.randomBelow(bound);
}

void TForm1::saveMemory(RecordFile::Durability durability) {
    // Before the first activation nothing was read or learnt: memory.txt stays.
    if (!activatedOnce_)
        return;
    session_.save(durability);
}

bool TForm1::stateHoldsInput() const {
    return turnRunning_ || readingMemory_ || speaking_ || waitingForSearch_;
}

bool TForm1::inputHeld() const {
    return stateHoldsInput() || replaying_ > 0;
}

void TForm1::runOrHold(const std::function<void()>& command, bool replayed) {
    if (replayed ? !stateHoldsInput() : !inputHeld()) {
        command();
    } else {
        held_.push_back([this, command] {
            ++replaying_;
            QMetaObject::invokeMethod(
                this,
                [this, command] {
                    --replaying_;
                    runOrHold(command, true);
                },
                Qt::QueuedConnection);
        });
    }
    if (replayed)
        this->replayed();
}

void TForm1::replayed() {
    if (replaying_ == 0 && !held_.empty() && !inputHeld())
        deliverHeld();
}

void TForm1::timerFired(RestartOnChangeTimer& timer, void (TForm1::*handler)()) {
    if (!turnRunning_ && !speaking_ && !waitingForSearch_) {
        (this->*handler)();
        return;
    }
    if (std::find(ticksHeld_.begin(), ticksHeld_.end(), &timer) != ticksHeld_.end())
        return;
    ticksHeld_.push_back(&timer);
    const int starts = timer.starts();
    held_.push_back([this, &timer, handler, starts] {
        QMetaObject::invokeMethod(
            this,
            [this, &timer, handler, starts] {
                std::erase(ticksHeld_, &timer);
                // A timer switched off or restarted meanwhile would not have
                // ticked: its count began anew.
                if (timer.enabled() && timer.starts() == starts)
                    runReportingErrors([this, &timer, handler] { timerFired(timer, handler); });
            },
            Qt::QueuedConnection);
    });
}

void TForm1::deliverHeld() {
    std::vector<std::function<void()>> held;
    held.swap(held_);
    for (const auto& deliver : held)
        deliver();
}

void TForm1::toggle(QAction* item) {
    item->setChecked(!item->isChecked());
}

void TForm1::showSideWindow(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

void TForm1::keepOnScreen() {
    QRect frame = frameGeometry();
    // Not framed by the window manager yet: allow for a title bar.
    if (frame.size() == size())
        frame.setHeight(frame.height() + style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QPoint place = keptOnScreen(frame, screen()->availableGeometry());
    if (place != frame.topLeft())
        move(place);
}

void TForm1::focusMemo2() {
    Memo2->setFocus();
    // Taking the focus from one of the side windows makes this window active again.
    if (std::ranges::count(sideWindows(), QApplication::activeWindow()) > 0)
        activateWindow();
}

void TForm1::activateIfDue() {
    if (!activationDue_ || readingMemory_)
        return;
    if (!memoryJustRead_ && readMemoryAside([this] { activateIfDue(); }))
        return;
    activationDue_ = false;
    activatedOnce_ = true;
    FormActivate();
}

void TForm1::reloadIfDue() {
    if (!conversation.memoryReloadDue || readingMemory_)
        return;
    const auto reload = [this] {
        runReportingErrors([this] { reloadFromDataFiles(conversation); });
    };
    if (!readMemoryAside(reload))
        reload();
}

bool TForm1::readMemoryAside(std::function<void()> then) {
    const std::filesystem::path memory = dataFile(kMemoryFile);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(memory, error);
    if (error || size < environment_.readMemoryAsideFrom ||
        conversation.memoryFile.isStoredIn(memory, conversation.DATA))
        return false;
    // Without a thread to be had, the activation reads it.
    if (!memoryReader_.start([this, memory] {
            try {
                memoryReadFile_.load(memory, memoryRead_);
            } catch (const std::exception&) {
                // The activation reads it again and reports what fails.
                memoryRead_ = RecordList();
                memoryReadFile_ = RecordFile();
            }
            QMetaObject::invokeMethod(
                this, [this] { memoryReadAside(); }, Qt::QueuedConnection);
        }))
        return false;
    afterMemoryRead_ = std::move(then);
    readingMemory_ = true;
    menuBar()->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    return true;
}

void TForm1::memoryReadAside() {
    memoryReader_.join();
    // The lines replaced go on the reader's thread: a large memory takes a while
    // to give back.
    RecordList replaced =
        adoptMemoryReadAside(conversation, std::move(memoryRead_), std::move(memoryReadFile_));
    if (!replaced.empty())
        memoryReader_.start([lines = std::move(replaced)]() mutable { lines = RecordList(); });
    memoryRead_ = RecordList();
    memoryReadFile_ = RecordFile();
    readingMemory_ = false;
    menuBar()->setEnabled(true);
    QApplication::restoreOverrideCursor();
    memoryJustRead_ = true;
    runReportingErrors(std::exchange(afterMemoryRead_, nullptr));
    memoryJustRead_ = false;
    deliverHeld();
}

void TForm1::sideWindowActivating() {
    // Save before the side window's own activation runs (the memory editor reads
    // memory.txt then), so the reload on the way back loses no learnt record.
    if (lastActiveWasMain_)
        runReportingErrors([this] { saveMemory(RecordFile::Durability::Deferred); });
    lastActiveWasMain_ = false;
    activationDue_ = true;
}

namespace {
// A held key delivered again.
class ReplayedKeyEvent final : public QKeyEvent {
public:
    using QKeyEvent::QKeyEvent;
};
} // namespace

bool TForm1::handleMemo2Key(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const bool replay = dynamic_cast<const ReplayedKeyEvent*>(event) != nullptr;
    if (replay)
        --replaying_;
    // Whatever this key does, what waits behind it follows.
    struct Replayed {
        TForm1* form;
        ~Replayed() {
            if (form)
                form->replayed();
        }
    } after{replay ? this : nullptr};
    if (replay ? stateHoldsInput() : inputHeld()) {
        holdKey(*event);
        return true;
    }
    // Not typed: the box passes the focus on.
    if (isFocusMove(*event))
        return false;
    QChar Key = text.at(0);
    if (Key == QLatin1Char('\r') && !searchReady(conversation)) {
        waitingForSearch_ = true;
        holdKey(*event);
        waitForSearch();
        return true;
    }
    runReportingErrors([this, &Key] { Memo2KeyPress(Key); });
    return Key.isNull();
}

void TForm1::holdKey(const QKeyEvent& event) {
    const auto key = std::make_shared<QKeyEvent>(event.type(), event.key(), event.modifiers(),
                                                 event.text(), event.isAutoRepeat(), event.count());
    held_.push_back([this, key] {
        ++replaying_;
        QCoreApplication::postEvent(Memo2, new ReplayedKeyEvent(key->type(), key->key(),
                                                                key->modifiers(), key->text(),
                                                                key->isAutoRepeat(), key->count()));
    });
}

void TForm1::waitForSearch() {
    // Asked again every few milliseconds: the build is already under way.
    QTimer::singleShot(5, this, [this] {
        if (!searchReady(conversation)) {
            waitForSearch();
            return;
        }
        waitingForSearch_ = false;
        deliverHeld();
    });
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Now the window manager has framed the window: its real size counts.
        if (!std::exchange(framed_, true))
            keepOnScreen();
        lastActiveWasMain_ = true;
        runReportingErrors([this] { activateIfDue(); });
    }
    return QMainWindow::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager a window may never become active; the first
    // showing loads the data files all the same.
    runReportingErrors([this] { activateIfDue(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A failed save is reported. Closing now would lose what was learnt, so the
    // window stays open; but when memory.txt could not even be read, nothing
    // could ever be saved and the file is safest left alone.
    if (!runReportingErrors([this] { saveMemory(); }) && !conversation.memoryUnread) {
        event->ignore();
        return;
    }
    // What was learnt is saved: the windows go at once, and giving back the
    // memory of millions of lines happens out of sight.
    hide();
    for (QWidget* side : sideWindows())
        if (side)
            side->hide();
    // A speech under way ends now rather than hold up the end.
    speaker_->stop();
    event->accept();
    environment_.exitProgram(0);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo2 && event->type() == QEvent::KeyPress)
        return handleMemo2Key(static_cast<QKeyEvent*>(event));
    if (watched == Image1 && (isLeftClick(event) || isPress(event))) {
        runOrHold([this] { runReportingErrors([this] { Image1Click(); }); });
        return true;
    }
    if (watched == Panel7 && (isLeftClick(event) || isPress(event))) {
        runOrHold([this] { runReportingErrors([this] { Panel7Click(); }); });
        return true;
    }
    if (watched == MenuItem2 &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
        runReportingErrors([this] { MainMenu1Change(); });
    if (event->type() == QEvent::WindowActivate && std::ranges::count(sideWindows(), watched) > 0)
        sideWindowActivating();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ilvea
