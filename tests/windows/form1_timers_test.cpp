// The main window's timers: their start/stop rules, the greeting, the subject
// expiry, the hourly re-seed and the random messages. The window's timers run
// on fake time, so each test says exactly when they fire.

#include "fake_timer_source.h"
#include "form1_fixture.h"
#include "knowledge/seed.h"
#include "window_test_main.h"
#include "windows/restart_on_change_timer.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ilvea;
using namespace ilvea::test;

class Form1TimersTest : public QObject {
    Q_OBJECT

private slots:
    void timerRestartsOnlyOnARealChange() {
        FakeTimerSource time;
        int fired = 0;
        RestartOnChangeTimer timer(time, 400, false, [&fired] { ++fired; });
        QVERIFY(!timer.enabled());
        QCOMPARE(timer.remainingTime(), -1);
        // A new interval on a stopped timer does not start it.
        timer.setInterval(300);
        QVERIFY(!timer.enabled());
        QCOMPARE(timer.starts(), 0);
        time.advance(1000);
        QCOMPARE(fired, 0);

        timer.setEnabled(true);
        QCOMPARE(timer.starts(), 1);
        QCOMPARE(timer.remainingTime(), 300);
        time.advance(120);
        QCOMPARE(timer.remainingTime(), 180);
        // Enabling an enabled timer and giving it its own interval change nothing.
        timer.setEnabled(true);
        timer.setInterval(300);
        QCOMPARE(timer.starts(), 1);
        QCOMPARE(timer.remainingTime(), 180);
        // A different interval on a running timer restarts the count.
        timer.setInterval(350);
        QCOMPARE(timer.starts(), 2);
        QCOMPARE(timer.remainingTime(), 350);
        time.advance(100);
        QCOMPARE(timer.remainingTime(), 250);
        // Off and on again restarts it too.
        timer.setEnabled(false);
        QCOMPARE(timer.remainingTime(), -1);
        timer.setEnabled(true);
        QCOMPARE(timer.starts(), 3);
        QCOMPARE(timer.remainingTime(), 350);
        time.advance(349);
        QCOMPARE(fired, 0);
        time.advance(1);
        QCOMPARE(fired, 1);
        // It goes on firing at its interval.
        QVERIFY(timer.enabled());
        QCOMPARE(timer.remainingTime(), 350);
        time.advance(700);
        QCOMPARE(fired, 3);
        QCOMPARE(timer.starts(), 3);
    }

    void qtTimersFollowTheSameRestartRules() {
        // Real QTimers, checked through their remaining time: the sleeps run no
        // events, so nothing fires meanwhile, and a restarted count is at least
        // the sleep longer than one that went on (a coarse QTimer may be 5% off).
        const std::shared_ptr<TimerSource> qtTimers = qtTimerSource();
        int fired = 0;
        RestartOnChangeTimer timer(*qtTimers, 2000, false, [&fired] { ++fired; });
        QCOMPARE(timer.remainingTime(), -1);
        timer.setInterval(1500);
        QVERIFY(!timer.enabled());
        QCOMPARE(timer.remainingTime(), -1);
        timer.setInterval(2000);

        timer.setEnabled(true);
        QVERIFY(timer.enabled());
        const int first = timer.remainingTime();
        QTest::qSleep(1000);
        timer.setEnabled(true);
        timer.setInterval(2000);
        QCOMPARE(timer.starts(), 1);
        const int wentOn = timer.remainingTime();
        QVERIFY2(wentOn <= first - 950,
                 qPrintable(QStringLiteral("%1 then %2").arg(first).arg(wentOn)));

        timer.setInterval(2500);
        QCOMPARE(timer.starts(), 2);
        QVERIFY2(timer.remainingTime() > wentOn,
                 qPrintable(QStringLiteral("%1 then %2").arg(wentOn).arg(timer.remainingTime())));

        QTest::qSleep(1500);
        const int before = timer.remainingTime();
        timer.setEnabled(false);
        QVERIFY(!timer.enabled());
        QCOMPARE(timer.remainingTime(), -1);
        timer.setEnabled(true);
        QCOMPARE(timer.starts(), 3);
        QVERIFY2(timer.remainingTime() > before,
                 qPrintable(QStringLiteral("%1 then %2").arg(before).arg(timer.remainingTime())));

        QTRY_VERIFY_WITH_TIMEOUT(fired >= 1, 30000);
        QVERIFY(timer.enabled());
    }

    void timerHandlerErrorsAreReportedAndTheTimerGoesOn() {
        reportedErrors().clear();
        FakeTimerSource time;
        RestartOnChangeTimer timer(
            time, 50, true, [] { throw std::runtime_error("Cannot open file \"memory.txt\""); });
        time.advance(100);
        QCOMPARE(reportedErrors(), (QStringList{"Cannot open file \"memory.txt\"",
                                                "Cannot open file \"memory.txt\""}));
        QVERIFY(timer.enabled());
        reportedErrors().clear();
    }

    void fakeTimeFiresDueTimersInOrder() {
        FakeTimerSource time;
        std::vector<std::string> fired;
        auto record = [&fired, &time](std::string name) {
            return
                [&fired, &time, name] { fired.push_back(name + "@" + std::to_string(time.now())); };
        };
        RestartOnChangeTimer slow(time, 300, true, record("slow"));
        RestartOnChangeTimer fast(time, 200, true, record("fast"));
        RestartOnChangeTimer same(time, 300, true, record("same"));
        // Stops itself: fires once.
        std::unique_ptr<RestartOnChangeTimer> once;
        once = std::make_unique<RestartOnChangeTimer>(time, 250, true, [&] {
            fired.push_back("once@" + std::to_string(time.now()));
            once->setEnabled(false);
        });
        time.advance(600);
        QCOMPARE(fired, (std::vector<std::string>{"fast@200", "once@250", "slow@300", "same@300",
                                                  "fast@400", "slow@600", "same@600", "fast@600"}));
        QCOMPARE(time.now(), std::int64_t(600));
        QCOMPARE(fast.remainingTime(), 200);
    }

    void greetingByTheHour() {
        const std::vector<std::pair<int, QString>> cases = {
            {0, ""},
            {1, "Good morning."},
            {9, "Good morning."},
            {11, "Good morning."},
            {12, "Good afternoon."},
            {17, "Good afternoon."},
            {18, "Good evening. "},
            {23, "Good evening. "},
        };
        for (const auto& [hour, greeting] : cases) {
            Form1Fixture fixture;
            fixture.hour = hour;
            fixture.start();
            TForm1& form = fixture.form();
            QTest::keyClicks(form.Memo2, "typed early");
            form.Timer1Timer();
            QCOMPARE(form.Memo1->toPlainText(), greeting);
            QCOMPARE(form.Memo2->toPlainText(), QString());
            QCOMPARE(fixture.spoken(), std::vector<std::string>{greeting.toStdString()});
            QVERIFY(!form.Timer1->enabled());
            QCOMPARE(form.Timer1->interval(), 20000);
            QVERIFY(form.Timer4->enabled());
        }
    }

    void greetingArrivesByItselfAfterTheFirstLoad() {
        Form1Fixture fixture;
        fixture.hour = 15;
        fixture.start();
        TForm1& form = fixture.form();
        QCOMPARE(form.conversation.DATA.size(), std::size_t(10));
        QCOMPARE(form.Timer1->remainingTime(), 500);
        fixture.time->advance(499);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Messages will appear here."));
        fixture.time->advance(1);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Good afternoon."));
        QCOMPARE(fixture.spoken(), std::vector<std::string>{"Good afternoon."});
        QVERIFY(!form.Timer1->enabled());
        QCOMPARE(form.Timer1->interval(), 20000);
        QCOMPARE(form.Timer4->remainingTime(), 3600000);
        QCOMPARE(QApplication::focusWidget(), form.Memo2);
    }

    void greetingWaitsForTheFirstLoad() {
        Form1Fixture fixture(Form1Fixture::Options{.speechAvailable = true, .show = false});
        fixture.start();
        TForm1& form = fixture.form();
        // Timer1 fires every half second, but greets only once the window was shown.
        fixture.time->advance(1500);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Messages will appear here."));
        QVERIFY(fixture.spoken().empty());
        QVERIFY(form.Timer1->enabled());
        QCOMPARE(form.Timer1->remainingTime(), 500);
        fixture.showAndActivate();
        fixture.time->advance(500);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Good morning."));
        QVERIFY(!form.Timer1->enabled());
    }

    void greetingWithSpeechOffIsOnlyShown() {
        Form1Fixture fixture;
        fixture.start();
        fixture.form().MenuItem6->trigger();
        fixture.form().Timer1Timer();
        QCOMPARE(fixture.form().Memo1->toPlainText(), QStringLiteral("Good morning."));
        QVERIFY(fixture.spoken().empty());
    }

    void subjectExpires() {
        Form1Fixture fixture;
        fixture.start();
        fixture.form().Timer1Timer();
        fixture.type("who are you", true);
        QCOMPARE(fixture.form().conversation.SUBJECTS, std::string("s=bio.sbj"));
        fixture.form().Timer3Timer();
        QCOMPARE(fixture.form().conversation.SUBJECTS, std::string());
        QVERIFY(fixture.form().Timer3->enabled());
    }

    void subjectExpiresFiveMinutesAfterTheLastKeyPress() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        form.Timer1Timer();
        fixture.type("who are you", true);
        QCOMPARE(form.conversation.SUBJECTS, std::string("s=bio.sbj"));
        fixture.time->advance(200000);
        // A key press restarts the count.
        QTest::keyClick(form.Memo2, Qt::Key_A);
        fixture.time->advance(299999);
        QCOMPARE(form.conversation.SUBJECTS, std::string("s=bio.sbj"));
        fixture.time->advance(1);
        QCOMPARE(form.conversation.SUBJECTS, std::string());
        QVERIFY(form.Timer3->enabled());
        QCOMPARE(form.Timer3->remainingTime(), 300000);
    }

    void hourlyReseedAppendsAndSavesTheSeedEachTime() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        form.Timer4Timer();
        form.Timer4Timer();
        std::vector<std::string> expected;
        for (int copy = 0; copy < 3; ++copy)
            expected.insert(expected.end(), seedRecords().begin(), seedRecords().end());
        QVERIFY(fixture.dataRecords() == expected);
        QVERIFY(fixture.lines("memory.txt") == expected);
        // The appended copies are not loaded records until the next activation.
        QCOMPARE(form.conversation.NUMOFLINES, 9);
        QCOMPARE(QApplication::focusWidget(), form.Memo2);
    }

    void reseedEveryHourAfterTheGreeting() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        fixture.time->advance(500);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Good morning."));
        const std::vector<std::string> seed(seedRecords().begin(), seedRecords().end());
        fixture.time->advance(3599999);
        QVERIFY(fixture.dataRecords() == seed);
        fixture.time->advance(1);
        std::vector<std::string> twice = seed;
        twice.insert(twice.end(), seed.begin(), seed.end());
        QVERIFY(fixture.dataRecords() == twice);
        QVERIFY(fixture.lines("memory.txt") == twice);
        QVERIFY(form.Timer4->enabled());
        QCOMPARE(form.Timer4->remainingTime(), 3600000);
    }

    void randomMessagesWhileChecked() {
        Form1Fixture fixture;
        fixture.dir.write("memory.txt", "keep going ~ you can do it! motivation\r\n"
                                        "motivation\r\n"
                                        "who are you ~ i am ilvea\r\n");
        fixture.start();
        TForm1& form = fixture.form();
        form.MenuItem3->trigger();
        form.Timer2->setEnabled(true);
        const QStringList messages = {"You can do it! motivation.", "Motivation."};
        for (int tick = 0; tick < 8; ++tick) {
            form.Timer2Timer();
            const QString shown = form.Memo1->toPlainText();
            QVERIFY2(messages.contains(shown), qPrintable(shown));
            QCOMPARE(QString::fromStdString(fixture.spoken().back()), shown);
            QVERIFY(form.Timer2->enabled());
            QVERIFY(form.Timer2->interval() >= 2000);
            QVERIFY(form.Timer2->interval() < 32000);
        }
        // Unchecked: exactly one more message, then the timer stops.
        form.MenuItem3->trigger();
        const std::size_t spoken = fixture.spoken().size();
        form.Timer2Timer();
        QVERIFY(messages.contains(form.Memo1->toPlainText()));
        QCOMPARE(fixture.spoken().size(), spoken + 1);
        QVERIFY(!form.Timer2->enabled());
    }

    void noQualifyingRecordStopsTheRandomMessages() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        form.Timer1Timer();
        form.MenuItem3->trigger();
        form.Timer2->setEnabled(true);
        form.Timer2Timer();
        QVERIFY(!form.Timer2->enabled());
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Good morning."));
        QCOMPARE(fixture.spoken().size(), std::size_t(1));
    }

    void randomMessageFollowsATurnByItself() {
        Form1Fixture fixture;
        fixture.dir.write("memory.txt", "hello ~ hi\r\nmotivation ~ never give up\r\n");
        fixture.start();
        TForm1& form = fixture.form();
        form.Timer1Timer();
        form.MenuItem3->trigger();
        fixture.type("hello", true);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Hi."));
        const int delay = form.Timer2->interval();
        QVERIFY(delay >= 1000 && delay < 6000);
        QCOMPARE(form.Timer2->remainingTime(), delay);
        fixture.time->advance(delay - 1);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Hi."));
        fixture.time->advance(1);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Never give up."));
        QCOMPARE(QString::fromStdString(fixture.spoken().back()), QStringLiteral("Never give up."));
        // The next one comes 2 to 32 seconds later.
        QVERIFY(form.Timer2->enabled());
        QVERIFY(form.Timer2->interval() >= 2000 && form.Timer2->interval() < 32000);
        QCOMPARE(form.Timer2->remainingTime(), form.Timer2->interval());
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1TimersTest)
#include "form1_timers_test.moc"
