// The "System" menu, the clicks on the picture and the strip below it, and how
// the main window keeps learnt records when the user moves between its windows.

#include "form1_fixture.h"
#include "knowledge/write_failure.h"
#include "window_test_main.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/restart_on_change_timer.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <algorithm>
#include <functional>
#include <set>

using namespace ilvea;
using namespace ilvea::test;

namespace {

constexpr auto kLearnt = "who are you ~ i am ilvea";
// In DATA but not yet in memory.txt, as the hourly re-seed leaves its lines: what
// the next save has to write. (A learnt record is in the file as soon as its turn ends.)
constexpr auto kPending = "added ~ without a turn";
constexpr auto kFarewell = "Thank you for chatting, good bye for now.";

bool fileHolds(const Form1Fixture& chat, const std::string& record) {
    const std::vector<std::string> lines = chat.lines("memory.txt");
    return std::find(lines.begin(), lines.end(), record) != lines.end();
}

void allTimers(TForm1& form, bool enabled) {
    for (RestartOnChangeTimer* timer :
         {form.Timer1.get(), form.Timer2.get(), form.Timer3.get(), form.Timer4.get()})
        timer->setEnabled(enabled);
}

// A window after the greeting, one learnt record and one pending record, all
// timers running.
struct Chat : Form1Fixture {
    Chat() {
        dir.write("help.txt", "Ilvea listens.\r\n");
        start();
        form().Timer1Timer();
        type("Who are you", true);
        form().conversation.DATA.append(kPending);
        allTimers(form(), true);
        reportedErrors().clear();
    }
};

enum class Window { None, Form2, Form3, Form4 };

QWidget* sideWindow(TForm1& form, Window which) {
    switch (which) {
    case Window::Form2:
        return form.Form2.get();
    case Window::Form3:
        return form.Form3.get();
    case Window::Form4:
        return form.Form4.get();
    case Window::None:
        break;
    }
    return nullptr;
}

} // namespace

class Form1CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void commandTable() {
        struct Row {
            const char* command;
            std::function<void(TForm1&)> run;
            bool timer1, timer2, timer3, timer4;
            bool saves;
            Window shows;
            bool speechChecked, randomChecked;
        };
        const std::vector<Row> rows = {
            {"Memory", [](TForm1& f) { f.MenuItem4->trigger(); }, true, false, true, false, true,
             Window::Form2, true, true},
            {"Speech", [](TForm1& f) { f.MenuItem6->trigger(); }, true, true, true, true, false,
             Window::None, false, true},
            {"Random Messages", [](TForm1& f) { f.MenuItem3->trigger(); }, true, true, true, true,
             false, Window::None, true, false},
            // Another of the program's windows becoming active saves what was learnt.
            {"About", [](TForm1& f) { f.MenuItem5->trigger(); }, true, false, true, false, true,
             Window::Form3, true, true},
            {"Exit", [](TForm1& f) { f.MenuItem1->trigger(); }, false, false, true, true, true,
             Window::None, true, true},
            {"strip", [](TForm1& f) { QTest::mouseClick(f.Panel7, Qt::LeftButton); }, true, true,
             true, true, true, Window::Form4, true, false},
            {"menu change", [](TForm1& f) { f.MenuItem5->setEnabled(false); }, true, false, true,
             true, false, Window::None, true, true},
        };
        for (const Row& row : rows) {
            Chat chat;
            TForm1& form = chat.form();
            form.MenuItem3->setChecked(true);
            row.run(form);
            if (QWidget* window = sideWindow(form, row.shows)) {
                QVERIFY2(QTest::qWaitForWindowActive(window), row.command);
                QCOMPARE(QApplication::activeWindow(), window);
            }
            for (Window other : {Window::Form2, Window::Form3, Window::Form4})
                if (other != row.shows)
                    QVERIFY2(!sideWindow(form, other)->isVisible(), row.command);
            QVERIFY2(form.Timer1->enabled() == row.timer1, row.command);
            QVERIFY2(form.Timer2->enabled() == row.timer2, row.command);
            QVERIFY2(form.Timer3->enabled() == row.timer3, row.command);
            QVERIFY2(form.Timer4->enabled() == row.timer4, row.command);
            QVERIFY2(fileHolds(chat, kLearnt), row.command);
            QVERIFY2(fileHolds(chat, kPending) == row.saves, row.command);
            QVERIFY2(form.MenuItem6->isChecked() == row.speechChecked, row.command);
            QVERIFY2(form.MenuItem3->isChecked() == row.randomChecked, row.command);
            QVERIFY2(chat.exitCodes == (row.command == std::string("Exit") ? std::vector<int>{0}
                                                                           : std::vector<int>{}),
                     row.command);
            QVERIFY2(reportedErrors().isEmpty(), qPrintable(reportedErrors().join('\n')));
        }
    }

    void checkMarksToggleOncePerChoice() {
        Chat chat;
        TForm1& form = chat.form();
        for (QAction* item : {form.MenuItem6, form.MenuItem3}) {
            const bool initial = item->isChecked();
            item->trigger();
            QCOMPARE(item->isChecked(), !initial);
            item->trigger();
            QCOMPARE(item->isChecked(), initial);
        }
        // The strip leaves an unchecked "Random Messages" unchecked.
        form.Panel7Click();
        QVERIFY(!form.MenuItem3->isChecked());
    }

    void exitShowsSpeaksSavesAndEnds() {
        Chat chat;
        TForm1& form = chat.form();
        form.MenuItem1->trigger();
        QCOMPARE(form.Memo1->toPlainText(), QString(kFarewell));
        QCOMPARE(QString::fromStdString(chat.spoken().back()), QString(kFarewell));
        QVERIFY(fileHolds(chat, kPending));
        QCOMPARE(chat.exitCodes, std::vector<int>{0});
    }

    void exitWithoutSpeechSpeaksNothing() {
        Chat chat;
        chat.form().MenuItem6->trigger();
        const std::size_t spoken = chat.spoken().size();
        chat.form().MenuItem1->trigger();
        QCOMPARE(chat.spoken().size(), spoken);
        QCOMPARE(chat.exitCodes, std::vector<int>{0});
    }

    void failedSavesAreReportedAndStopTheCommand() {
        {
            Chat chat;
            TForm1& form = chat.form();
            {
                FileSizeLimit fullDisk(16);
                form.MenuItem1->trigger();
            }
            QCOMPARE(reportedErrors().size(), 1);
            QVERIFY(reportedErrors()[0].contains("memory.txt"));
            QVERIFY(chat.exitCodes.empty());
            QCOMPARE(form.Memo1->toPlainText(), QString(kFarewell));
            QVERIFY(!form.Timer1->enabled());
            QVERIFY(!form.Timer2->enabled());
            QVERIFY(!fileHolds(chat, kPending));
        }
        {
            Chat chat;
            TForm1& form = chat.form();
            {
                FileSizeLimit fullDisk(16);
                form.MenuItem4->trigger();
            }
            QCOMPARE(reportedErrors().size(), 1);
            QVERIFY(form.Timer2->enabled());
            QVERIFY(form.Timer4->enabled());
            QVERIFY(!form.Form2->isVisible());
        }
    }

    // The editor's text takes the search index's place in memory; back in the
    // main window turns answer as before.
    void theMemoryEditorTakesTheSearchIndexsPlace() {
        Chat chat;
        TForm1& form = chat.form();
        chat.type("Who are you", true);

        form.MenuItem4->trigger();
        QVERIFY(form.Form2->isVisible());

        form.Form2->close();
        chat.showAndActivate();
        for (int turn = 0; turn < 2; ++turn) {
            chat.type("Who are you", true);
            QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("I am ilvea."));
        }
        QVERIFY(reportedErrors().isEmpty());
    }

    void pictureClicksShowOnlyPictures1To24() {
        Chat chat;
        // Picture N is 10 + N pixels wide; the start-up picture is 5 wide.
        for (int n = 0; n <= 24; ++n) {
            QImage image(n == 0 ? 5 : 10 + n, 8, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            QVERIFY(image.save(QString::fromStdString(
                                   chat.dir.file("ilvea" + std::to_string(n) + ".jpg").string()),
                               "JPG"));
        }
        std::set<int> widths;
        for (int click = 0; click < 60; ++click) {
            QTest::mouseClick(chat.form().Image1, Qt::LeftButton);
            widths.insert(chat.form().Image1->pixmap().width());
        }
        QVERIFY(reportedErrors().isEmpty());
        QVERIFY(*widths.begin() >= 11);
        QVERIFY(*widths.rbegin() <= 34);
        QVERIFY(widths.size() > 5);
    }

    void missingClickedPictureIsReportedAndThePictureStays() {
        Chat chat;
        const QSize before = chat.form().Image1->pixmap().size();
        QTest::mouseClick(chat.form().Image1, Qt::LeftButton);
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors()[0].contains("ilvea"));
        QVERIFY(reportedErrors()[0].contains(".jpg"));
        QCOMPARE(chat.form().Image1->pixmap().size(), before);
    }

    void learntRecordSurvivesAVisitToAnotherWindow() {
        Chat chat;
        TForm1& form = chat.form();
        QCOMPARE(form.conversation.NUMOFLINES, 9);
        form.MenuItem5->trigger();
        QVERIFY(QTest::qWaitForWindowActive(form.Form3.get()));
        QVERIFY(fileHolds(chat, kLearnt));
        QVERIFY(fileHolds(chat, kPending));

        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The activation reloaded memory.txt, learnt and pending records included.
        QCOMPARE(form.conversation.NUMOFLINES, 11);
        QCOMPARE(QString::fromStdString(chat.dataRecords().back()), QString(kPending));
        // "About" stopped the hourly re-seed until the next key press.
        QVERIFY(!form.Timer4->enabled());
        QTest::keyClick(form.Memo2, Qt::Key_A);
        QVERIFY(form.Timer4->enabled());
    }

    void anotherApplicationsWindowIsNoActivation() {
        Chat chat;
        TForm1& form = chat.form();
        QWidget stranger;
        stranger.show();
        stranger.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stranger));
        chat.dir.write("memory.txt", "edited elsewhere ~ yes\r\n");
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // No reload: DATA is as it was, the pending record last.
        QCOMPARE(form.conversation.NUMOFLINES, 9);
        QCOMPARE(QString::fromStdString(chat.dataRecords().back()), QString(kPending));
    }

    void closeButtonSavesAndEnds() {
        Chat chat;
        QVERIFY(chat.form().close());
        QVERIFY(fileHolds(chat, kPending));
        QCOMPARE(chat.exitCodes, std::vector<int>{0});
        QVERIFY(chat.spoken().back() != kFarewell);
    }

    void closeButtonKeepsTheWindowWhenTheSaveFails() {
        Chat chat;
        bool closed = true;
        {
            FileSizeLimit fullDisk(16);
            closed = chat.form().close();
        }
        QVERIFY(!closed);
        QVERIFY(chat.form().isVisible());
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(chat.exitCodes.empty());
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1CommandsTest)
#include "form1_commands_test.moc"
