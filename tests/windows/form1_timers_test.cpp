// The main window's timers: their start/stop rules, the greeting, the subject
// expiry, the hourly re-seed and the random messages.

#include "form1_fixture.h"
#include "knowledge/seed.h"
#include "window_test_main.h"
#include "windows/restart_on_change_timer.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>

using namespace ilvea;
using namespace ilvea::test;

class Form1TimersTest : public QObject {
    Q_OBJECT

private slots:
    void timerRestartsOnlyOnARealChange() {
        int fired = 0;
        RestartOnChangeTimer timer(400, false, [&fired] { ++fired; });
        QVERIFY(!timer.enabled());
        QCOMPARE(timer.remainingTime(), -1);
        // A new interval on a stopped timer does not start it.
        timer.setInterval(300);
        QVERIFY(!timer.enabled());
        QCOMPARE(timer.starts(), 0);

        timer.setEnabled(true);
        QCOMPARE(timer.starts(), 1);
        QTest::qWait(120);
        const int remaining = timer.remainingTime();
        QVERIFY(remaining <= 300 - 100);
        // Enabling an enabled timer and giving it its own interval change nothing.
        timer.setEnabled(true);
        timer.setInterval(300);
        QCOMPARE(timer.starts(), 1);
        QVERIFY(timer.remainingTime() <= remaining);
        // A different interval on a running timer restarts the count.
        timer.setInterval(350);
        QCOMPARE(timer.starts(), 2);
        QVERIFY(timer.remainingTime() > 300 - 100);
        // Off and on again restarts it too.
        timer.setEnabled(false);
        timer.setEnabled(true);
        QCOMPARE(timer.starts(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
        QVERIFY(timer.enabled());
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
        QTRY_COMPARE_WITH_TIMEOUT(form.Memo1->toPlainText(), QStringLiteral("Good afternoon."),
                                  3000);
        QVERIFY(!form.Timer1->enabled());
        QCOMPARE(QApplication::focusWidget(), form.Memo2);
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
        QTRY_COMPARE_WITH_TIMEOUT(form.Memo1->toPlainText(), QStringLiteral("Never give up."),
                                  8000);
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1TimersTest)
#include "form1_timers_test.moc"
