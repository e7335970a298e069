// Typing into the main window's input box: key presses, whole turns, and the
// way the window hands the turn's effects to its boxes, files and voice.

#include "form1_fixture.h"
#include "window_test_main.h"
#include "windows/form4.h"
#include "windows/restart_on_change_timer.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

using namespace ilvea;
using namespace ilvea::test;

namespace {

void writePicture(const TempDataDir& dir, std::string_view name, int width) {
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(QString::fromStdString(dir.file(name).string()), "JPG"));
}

QStringList traceBox(TForm1& form) {
    return form.Form4->Memo1->toPlainText().split('\n');
}

// A fixture after the greeting, ready for typing.
struct Chat : Form1Fixture {
    Chat() {
        start();
        form().Timer1Timer();
        reportedErrors().clear();
    }
};

} // namespace

class Form1TurnTest : public QObject {
    Q_OBJECT

private slots:
    void enterRunsAWholeTurn() {
        Chat chat;
        TForm1& form = chat.form();
        QCOMPARE(form.Memo2->toPlainText(), QString());
        chat.type("Who are you", true);

        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("I am ilvea."));
        QCOMPARE(traceBox(form), (QStringList{"Debug info", "processsing  who are you ",
                                              "who are you s=bio.sbj ~ i am ilvea 30"}));
        QCOMPARE(QString::fromStdString(chat.dataRecords().back()),
                 QStringLiteral("who are you ~ i am ilvea"));
        QCOMPARE(chat.dir.read("log.txt"),
                 std::string("user input:=  Who are you   bots response:= i am ilvea\r\n"));
        QCOMPARE(QString::fromStdString(chat.spoken().back()), QStringLiteral("i am ilvea"));
        // The Enter went to the turn, not into the box.
        QCOMPARE(form.Memo2->toPlainText(), QString());
        QVERIFY(!form.Timer2->enabled());
        QVERIFY(form.Timer3->enabled());
        QVERIFY(form.Timer4->enabled());
        QCOMPARE(form.conversation.SUBJECTS, std::string("s=bio.sbj"));
        QVERIFY(reportedErrors().isEmpty());
    }

    void keypadEnterIsEnterToo() {
        Chat chat;
        QTest::keyClicks(chat.form().Memo2, "how old are you");
        QTest::keyClick(chat.form().Memo2, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(chat.form().Memo1->toPlainText(), QStringLiteral("I am 19."));
        QCOMPARE(chat.form().Memo2->toPlainText(), QString());
    }

    void otherKeysOnlyRestartTheIdleTimers() {
        Chat chat;
        TForm1& form = chat.form();
        form.Timer2->setEnabled(true);
        form.Timer3->setEnabled(true);
        form.Timer4->setEnabled(true);
        const int starts3 = form.Timer3->starts();
        const int starts4 = form.Timer4->starts();
        const std::size_t records = chat.dataRecords().size();

        // A key without text (an arrow) is no key press for the handler.
        QTest::keyClick(form.Memo2, Qt::Key_Left);
        QVERIFY(form.Timer2->enabled());
        QCOMPARE(form.Timer3->starts(), starts3);

        QTest::keyClick(form.Memo2, Qt::Key_A);
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("a"));
        QVERIFY(!form.Timer2->enabled());
        QVERIFY(form.Timer3->enabled());
        QVERIFY(form.Timer4->enabled());
        QCOMPARE(form.Timer3->starts(), starts3 + 1);
        QCOMPARE(form.Timer4->starts(), starts4 + 1);
        QTest::keyClick(form.Memo2, Qt::Key_Backspace);
        QCOMPARE(form.Memo2->toPlainText(), QString());
        QCOMPARE(form.Timer3->starts(), starts3 + 2);
        QCOMPARE(chat.dataRecords().size(), records);
        QCOMPARE(chat.dir.read("log.txt"), std::string());
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Good morning."));
    }

    void checkedRandomMessagesArmTimer2AfterTheTurn() {
        Chat chat;
        TForm1& form = chat.form();
        form.MenuItem3->trigger();
        QVERIFY(form.MenuItem3->isChecked());
        for (int turn = 0; turn < 5; ++turn) {
            chat.type("hello", true);
            QVERIFY(form.Timer2->enabled());
            QVERIFY(form.Timer2->interval() >= 1000);
            QVERIFY(form.Timer2->interval() < 6000);
        }
    }

    void speechOffSpeaksNothing() {
        Chat chat;
        chat.form().MenuItem6->trigger();
        const std::size_t spokenBefore = chat.spoken().size();
        chat.type("who are you", true);
        QCOMPARE(chat.form().Memo1->toPlainText(), QStringLiteral("I am ilvea."));
        QCOMPARE(chat.spoken().size(), spokenBefore);
    }

    void keysTypedDuringATurnWaitUntilItHasEnded() {
        Chat chat;
        TForm1& form = chat.form();
        QTest::keyClicks(form.Memo2, "who are you");
        // Delivered while the turn pumps messages: an x and a second Enter.
        QCoreApplication::postEvent(
            form.Memo2, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QCoreApplication::postEvent(
            form.Memo2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
        QTest::keyClick(form.Memo2, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        // The first turn saw only what was typed before it; the x came after it and
        // the held Enter then ran a turn of its own on "x".
        QCOMPARE(chat.dir.read("log.txt"),
                 std::string("user input:=  who are you   bots response:= i am ilvea\r\n"
                             "user input:=  x   bots response:= i am not sure\r\n"));
        QCOMPARE(form.Memo2->toPlainText(), QString());
        QCOMPARE(QString::fromStdString(chat.dataRecords().back()),
                 QStringLiteral("x ~ i am not sure"));
    }

    void pictureRequestsShowTheirPicture() {
        Chat chat;
        writePicture(chat.dir, "cat.jpg", 33);
        chat.type("Show me a cat", true);
        QCOMPARE(chat.form().Image1->pixmap().width(), 33);
        QVERIFY(traceBox(chat.form()).contains("processsing cat"));
        QVERIFY(reportedErrors().isEmpty());
    }

    void undecodablePictureIsReportedAndTheTurnGoesOn() {
        Chat chat;
        chat.dir.write("cat.jpg", "no jpeg here");
        const QSize before = chat.form().Image1->pixmap().size();
        chat.type("show me a cat", true);
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors()[0].contains("cat.jpg"));
        QCOMPARE(chat.form().Image1->pixmap().size(), before);
        QCOMPARE(chat.form().Memo1->toPlainText(), QStringLiteral("I am not sure."));
        QCOMPARE(chat.form().Memo2->toPlainText(), QString());
        QVERIFY(chat.form().Timer3->enabled());
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1TurnTest)
#include "form1_turn_test.moc"
