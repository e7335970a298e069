// While Ilvea speaks, the main window goes on painting and answering, and the
// user's input, menu commands and timer ticks wait until the speech has ended.

#include "form1_fixture.h"
#include "speech/speaker.h"
#include "window_test_main.h"
#include "windows/restart_on_change_timer.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ilvea;
using namespace ilvea::test;

namespace {

// Takes its time over every text, on a thread of its own, as a real voice does.
class SlowSpeaker final : public Speaker {
public:
    explicit SlowSpeaker(std::shared_ptr<std::atomic<int>> milliseconds)
        : milliseconds_(std::move(milliseconds)) {}
    ~SlowSpeaker() override {
        stop();
        if (voice_.joinable())
            voice_.join();
    }

    void start(std::string_view text, Ended ended) override {
        if (voice_.joinable())
            voice_.join();
        spoken.emplace_back(text);
        stopped_ = false;
        voice_ = std::thread([this, ended = std::move(ended)] {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(milliseconds_->load()),
                              [this] { return stopped_; });
            lock.unlock();
            ended();
        });
    }
    void stop() override {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    std::vector<std::string> spoken;

private:
    std::shared_ptr<std::atomic<int>> milliseconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    std::thread voice_;
};

// A main window whose voice is slow; the greeting is said quickly.
struct SlowChat : Form1Fixture {
    SlowChat() {
        voice = [this] {
            auto speaker = std::make_unique<SlowSpeaker>(speechTime);
            slow = speaker.get();
            return speaker;
        };
        start();
        reportedErrors().clear();
    }
    void greet() {
        form().Timer1Timer();
        reportedErrors().clear();
    }

    std::shared_ptr<std::atomic<int>> speechTime = std::make_shared<std::atomic<int>>(0);
    SlowSpeaker* slow = nullptr;
};

// The longest stretch in which a timer of the event loop did not come round.
class LoopWatch {
public:
    LoopWatch() {
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
    }
    void start() {
        since_.start();
        tick_.start(5);
    }
    qint64 longestGapMs() const { return longest_; }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace

class Form1SpeechTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowAnswersWhileInputWaitsForTheSpeechToEnd() {
        SlowChat chat;
        chat.greet();
        TForm1& form = chat.form();
        chat.speechTime->store(1200);

        struct During {
            QString input, messages;
            bool speechChecked = false;
            std::string log;
            std::vector<std::string> records;
            int paintsBefore = 0;
        } during;
        int paints = 0;
        struct PaintCounter : QObject {
            int& count;
            explicit PaintCounter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    ++count;
                return false;
            }
        } counter(paints);
        form.Memo1->viewport()->installEventFilter(&counter);

        LoopWatch watch;
        QTimer::singleShot(300, [&] {
            watch.start();
            during.input = form.Memo2->toPlainText();
            during.messages = form.Memo1->toPlainText();
            during.speechChecked = form.MenuItem6->isChecked();
            during.log = chat.dir.read("log.txt");
            during.records = chat.lines("memory.txt");
            during.paintsBefore = paints;
            form.Memo1->viewport()->update();
            // Typed and chosen while she speaks.
            QTest::keyClicks(form.Memo2, "ab");
            form.MenuItem6->trigger();
            QTest::keyClicks(form.Memo2, "c");
        });
        QElapsedTimer spoken;
        spoken.start();
        chat.type("Who are you", true);
        const qint64 speaking = spoken.elapsed();
        QTest::qWait(100);

        // The speak step ended with the speech...
        QVERIFY2(speaking >= 1100, qPrintable(QString::number(speaking)));
        QCOMPARE(chat.slow->spoken.back(), std::string("i am ilvea"));
        // ...which came after the reply was shown, learnt and logged,
        QCOMPARE(during.messages, QStringLiteral("I am ilvea."));
        QCOMPARE(during.log,
                 std::string("user input:=  Who are you   bots response:= i am ilvea\r\n"));
        QCOMPARE(QString::fromStdString(during.records.back()),
                 QStringLiteral("who are you ~ i am ilvea"));
        // ...and before the input box was cleared.
        QCOMPARE(during.input, QStringLiteral("Who are you"));
        // Meanwhile the window painted and its event loop kept coming round.
        QVERIFY(paints > during.paintsBefore);
        QVERIFY2(watch.longestGapMs() < 150, qPrintable(QString::number(watch.longestGapMs())));
        // What the user did meanwhile came afterwards, in its order.
        QVERIFY(during.speechChecked);
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("abc"));
        QVERIFY(!form.MenuItem6->isChecked());
        QVERIFY(reportedErrors().isEmpty());
        form.Memo1->viewport()->removeEventFilter(&counter);
    }

    void timerTicksDuringSpeechWaitAndLapseWhenTheirTimerIsRestarted() {
        SlowChat chat;
        TForm1& form = chat.form();
        chat.speechTime->store(800);
        form.conversation.SUBJECTS = "s=bio.sbj";
        form.Timer3->setEnabled(true);

        std::string subjectsDuring;
        QTimer::singleShot(200, [&] {
            // Timer1 falls due again (the greeting would repeat) and Timer3 too.
            chat.time->advance(300000);
            subjectsDuring = form.conversation.SUBJECTS;
        });
        form.Timer1Timer();
        QTest::qWait(100);

        // Timer3's tick came after the speech; Timer1's lapsed, as the greeting
        // switched Timer1 off.
        QCOMPARE(subjectsDuring, std::string("s=bio.sbj"));
        QCOMPARE(form.conversation.SUBJECTS, std::string());
        QCOMPARE(chat.slow->spoken.size(), std::size_t(1));
        QVERIFY(!form.Timer1->enabled());
        QVERIFY(reportedErrors().isEmpty());
    }

    void closingDuringSpeechSavesAndCutsTheSpeechShort() {
        SlowChat chat;
        chat.greet();
        TForm1& form = chat.form();
        chat.speechTime->store(20000);
        QTimer::singleShot(300, [&] { form.close(); });
        QElapsedTimer spoken;
        spoken.start();
        chat.type("Who are you", true);

        QVERIFY2(spoken.elapsed() < 5000, qPrintable(QString::number(spoken.elapsed())));
        QCOMPARE(chat.exitCodes, std::vector<int>{0});
        QCOMPARE(QString::fromStdString(chat.lines("memory.txt").back()),
                 QStringLiteral("who are you ~ i am ilvea"));
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1SpeechTest)
#include "form1_speech_test.moc"
