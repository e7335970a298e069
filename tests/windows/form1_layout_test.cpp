// The main window as it comes up: layout, menu, timers, and the start-up steps.

#include "form1_fixture.h"
#include "knowledge/seed.h"
#include "window_test_main.h"
#include "windows/error_report.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/restart_on_change_timer.h"

#include <QAction>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>

using namespace ilvea;
using namespace ilvea::test;

namespace {

void writePicture(const TempDataDir& dir, std::string_view name, QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(QString::fromStdString(dir.file(name).string()), "JPG"));
}

} // namespace

class Form1LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void windowCaptionSizeAndPlace() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Ilvea (V1.54)"));
        QCOMPARE(form.centralWidget()->size(), QSize(617, 312));
        QCOMPARE(form.pos(), QPoint(315, 126));
        QCOMPARE(form.Panel1->width(), 144);
        QCOMPARE(form.Panel5->height(), 232);
        QCOMPARE(form.Panel3->height(), 154);
        QCOMPARE(form.Panel7->height(), 27);
        QCOMPARE(form.Panel7->parentWidget(), form.Panel6);
        QCOMPARE(form.Splitter1->handleWidth(), 7);
        QCOMPARE(form.Splitter2->handleWidth(), 5);
        QCOMPARE(form.Splitter3->handleWidth(), 7);
        // Panel7 is the bottom strip of the left column.
        QVERIFY(form.Panel7->geometry().bottom() >= form.Panel6->height() - 3);
        QVERIFY(form.Button1->isHidden());
        QCOMPARE(form.Button1->text(), QStringLiteral("Convert data"));
        QCOMPARE(form.Button1->geometry(), QRect(8, 20, 121, 29));
    }

    void boxesPictureAndAccessibleNames() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Messages will appear here."));
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("Type your messages here."));
        QCOMPARE(form.Memo1->font().pixelSize(), 16);
        QCOMPARE(form.Memo2->font().pixelSize(), 16);
        QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form.Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(form.Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(form.Image1->hasScaledContents());
        QCOMPARE(form.Memo1->accessibleName(), QStringLiteral("Messages"));
        QCOMPARE(form.Memo2->accessibleName(), QStringLiteral("Your message"));
        QCOMPARE(form.Image1->accessibleName(), QStringLiteral("Picture"));
        QCOMPARE(form.Panel7->accessibleName(), QStringLiteral("Debug strip"));
    }

    void menuItemsInOrderWithTheirCheckMarks() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        const QList<QAction*> top = form.menuBar()->actions();
        QCOMPARE(top.size(), 1);
        QCOMPARE(top[0]->text(), QStringLiteral("&System"));
        QCOMPARE(top[0]->menu(), form.MenuItem2);

        struct Item {
            QAction* action;
            QString caption;
            bool checkable;
            bool checked;
        };
        const std::vector<Item> expected = {
            {form.MenuItem4, "&Memory", false, false},
            {form.MenuItem6, "&Speech", true, true},
            {form.MenuItem3, "&Random Messages", true, false},
            {form.MenuItem5, "&About", false, false},
            {form.N1, "", false, false},
            {form.MenuItem1, "E&xit", false, false},
        };
        const QList<QAction*> items = form.MenuItem2->actions();
        QCOMPARE(items.size(), qsizetype(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(items[qsizetype(i)], expected[i].action);
            QCOMPARE(items[qsizetype(i)]->text(), expected[i].caption);
            QCOMPARE(items[qsizetype(i)]->isCheckable(), expected[i].checkable);
            QCOMPARE(items[qsizetype(i)]->isChecked(), expected[i].checked);
        }
        QVERIFY(form.N1->isSeparator());
    }

    void timersAndSideWindowsAtStart() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        QCOMPARE(form.Timer1->interval(), 500);
        QVERIFY(form.Timer1->enabled());
        QCOMPARE(form.Timer2->interval(), 6000);
        QVERIFY(!form.Timer2->enabled());
        // The first activation set the subject expiry to five minutes.
        QCOMPARE(form.Timer3->interval(), 300000);
        QVERIFY(!form.Timer3->enabled());
        QCOMPARE(form.Timer4->interval(), 3600000);
        QVERIFY(!form.Timer4->enabled());
        QVERIFY(!form.Form2->isVisible());
        QVERIFY(!form.Form3->isVisible());
        QVERIFY(!form.Form4->isVisible());
        QCOMPARE(form.Form4->Memo1->toPlainText(), QStringLiteral("Debug info"));
    }

    void firstStartInAnEmptyDirectory() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        // The missing start-up picture is reported; the other steps still ran.
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors()[0].contains("ilvea0.jpg"));
        QCOMPARE(form.Image1->pixmap().size(), QSize(211, 302));
        QVERIFY(fixture.dir.exists("log.txt"));
        QCOMPARE(fixture.dir.read("log.txt"), std::string());
        std::vector<std::string> seed(seedRecords().begin(), seedRecords().end());
        QVERIFY(fixture.lines("memory.txt") == seed);
        QVERIFY(fixture.dataRecords() == seed);
        QCOMPARE(form.conversation.NUMOFLINES, 9);
    }

    void startWithPictureAndLogLeavesTheLogAlone() {
        Form1Fixture fixture;
        writePicture(fixture.dir, "ilvea0.jpg", Qt::red);
        fixture.dir.write("log.txt", "earlier line\r\n");
        fixture.start();
        QVERIFY2(reportedErrors().isEmpty(), qPrintable(reportedErrors().join('\n')));
        QCOMPARE(fixture.form().Image1->pixmap().size(), QSize(40, 30));
        QCOMPARE(fixture.dir.read("log.txt"), std::string("earlier line\r\n"));
    }

    void undecodableStartUpPictureIsReportedAndTheBuiltInOneStays() {
        Form1Fixture fixture;
        fixture.dir.write("ilvea0.jpg", "not a picture");
        fixture.start();
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors()[0].contains("ilvea0.jpg"));
        QCOMPARE(fixture.form().Image1->pixmap().size(), QSize(211, 302));
        QVERIFY(fixture.dir.exists("log.txt"));
    }

    void failedFirstLoadIsReportedAndLeavesTheSubjectExpiryAlone() {
        Form1Fixture fixture;
        writePicture(fixture.dir, "ilvea0.jpg", Qt::red);
        // A replacements file that cannot be read.
        std::filesystem::create_directory(fixture.dir.file("replacements.txt"));
        fixture.start();
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors()[0].contains("replacements.txt"));
        QCOMPARE(fixture.form().Timer3->interval(), 6000);
        // The memory is loaded all the same (seeded here, as it was missing).
        QVERIFY(fixture.dir.exists("memory.txt"));
        QCOMPARE(fixture.form().conversation.NUMOFLINES, 9);
    }

    void noSpeechIsReportedOnceAndEverythingGoesOn() {
        Form1Fixture fixture(Form1Fixture::Options{.speechAvailable = false, .show = true});
        writePicture(fixture.dir, "ilvea0.jpg", Qt::blue);
        reportedNotices().clear();
        fixture.start();
        QCOMPARE(reportedNotices(), QStringList{"Speech is not available: no audio device"});
        QVERIFY(reportedErrors().isEmpty());
        QVERIFY(fixture.dir.exists("log.txt"));
        QCOMPARE(fixture.form().Image1->pixmap().size(), QSize(40, 30));
        // Speaking with "Speech" checked is silent and reports nothing more.
        fixture.form().Timer1Timer();
        fixture.form().MenuItem1Click();
        QCOMPARE(reportedNotices().size(), 1);
        QVERIFY(reportedErrors().isEmpty());
        QCOMPARE(fixture.exitCodes, std::vector<int>{0});
    }

    // The notice comes after the main window, is not modal and does not take the
    // keyboard: what the user types still reaches the input box.
    void theDefaultNoticeNeitherBlocksNorTakesTheKeyboard() {
        setNoticeReporter({});
        // Shown by hand: the offscreen platform activates every window it shows,
        // the notice too, which a window manager does not do.
        Form1Fixture fixture(Form1Fixture::Options{.speechAvailable = false, .show = false});
        fixture.start();
        fixture.form().show();
        // The notice waits until the main window is active, and its frame known.
        auto shownNotice = [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                    return box;
            return static_cast<QMessageBox*>(nullptr);
        };
        QTRY_VERIFY(shownNotice() != nullptr);
        QMessageBox* notice = shownNotice();
        installRecordingErrorReport();
        QCOMPARE(notice->text(), QString("Speech is not available: no audio device"));
        QCOMPARE(notice->windowModality(), Qt::NonModal);
        QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // Nowhere over the input box.
        const QPlainTextEdit& input = *fixture.form().Memo2;
        const QRect inputBox(input.mapToGlobal(QPoint(0, 0)), input.size());
        QVERIFY(!notice->frameGeometry().intersects(inputBox));
        // Moving the window over the notice moves the notice out of the way.
        fixture.form().move(fixture.form().pos() + notice->pos() - inputBox.topLeft());
        QTRY_VERIFY(!notice->frameGeometry().intersects(
            QRect(input.mapToGlobal(QPoint(0, 0)), input.size())));
        QVERIFY(makeActive(fixture.form()));
        fixture.form().Memo2->clear();
        QTest::keyClicks(fixture.form().Memo2, "what is the colour");
        QCOMPARE(fixture.form().Memo2->toPlainText(), QString("what is the colour"));
        notice->close();
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1LayoutTest)
#include "form1_layout_test.moc"
