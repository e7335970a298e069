// The information window: help.txt is shown afresh at every activation.

#include "support/temp_data_dir.h"
#include "window_test_main.h"
#include "windows/error_report.h"
#include "windows/form3.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <filesystem>

using ilvea::TForm3;
using ilvea::test::makeActive;
using ilvea::test::reportedErrors;
using ilvea::test::TempDataDir;

namespace {

struct Information {
    Information() { reportedErrors().clear(); }
    ~Information() { reportedErrors().clear(); }

    QString box() const { return form.Memo1->toPlainText(); }
    bool awayAndBack() { return makeActive(other) && makeActive(form); }

    TempDataDir dir;
    QWidget other;
    TForm3 form;
};

} // namespace

class Form3HelpTest : public QObject {
    Q_OBJECT

private slots:
    void windowLayout() {
        TForm3 form;
        QVERIFY(!form.isVisible());
        QCOMPARE(form.Memo1->toPlainText(), QString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Information"));
        QCOMPARE(form.size(), QSize(386, 278));
        QCOMPARE(form.pos(), QPoint(345, 182));
        QCOMPARE(form.Memo1->geometry(), form.rect());
        QCOMPARE(form.Memo1->accessibleName(), QString("Help"));
        QCOMPARE(form.Memo1->font().family(), QString("Segoe UI"));
        QCOMPARE(form.Memo1->font().pixelSize(), 13);
        QVERIFY(form.Memo1->font().bold());
        QVERIFY(!form.Memo1->isReadOnly());
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void activationShowsTheLinesOfHelpTxt_data() {
        QTest::addColumn<QByteArray>("help");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF") << QByteArray("Ilvea help\r\n\r\nType and press Enter.\r\n")
                               << "Ilvea help\n\nType and press Enter.";
        QTest::newRow("LF, no final break, non-ASCII") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                                     "e\n\xE2\x82\xAC")
                                                       << QString::fromUtf8("Grüße\n€");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFhelp\r\n") << "help";
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void activationShowsTheLinesOfHelpTxt() {
        QFETCH(QByteArray, help);
        QFETCH(QString, shown);
        Information information;
        information.dir.write("help.txt", help.toStdString());
        information.form.Memo1->setPlainText("before");
        QVERIFY(makeActive(information.form));
        QCOMPARE(information.box(), shown);
        QVERIFY(reportedErrors().isEmpty());
    }

    void editsAreReplacedByHelpTxtWhenComingBack_data() {
        QTest::addColumn<bool>("hideFirst");
        QTest::newRow("another window was active") << false;
        QTest::newRow("hidden and shown again") << true;
    }
    void editsAreReplacedByHelpTxtWhenComingBack() {
        QFETCH(bool, hideFirst);
        Information information;
        information.dir.write("help.txt", "help\r\n");
        QVERIFY(makeActive(information.form));
        QTest::keyClicks(information.form.Memo1, "typed ");
        QCOMPARE(information.box(), QString("typed help"));
        information.dir.write("help.txt", "new help\r\n");
        if (hideFirst) {
            QVERIFY(information.form.close());
            QVERIFY(!information.form.isVisible());
            QVERIFY(makeActive(information.form));
        } else {
            QVERIFY(information.awayAndBack());
        }
        QCOMPARE(information.box(), QString("new help"));
    }

    void aMissingHelpTxtIsReportedAndTheBoxKeepsItsText() {
        Information information;
        // The first time the box is empty.
        QVERIFY(makeActive(information.form));
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY2(reportedErrors().front().contains("help.txt"),
                 qPrintable(reportedErrors().front()));
        QCOMPARE(information.box(), QString());
        QVERIFY(information.form.isVisible());

        information.dir.write("help.txt", "help\r\n");
        QVERIFY(information.awayAndBack());
        QCOMPARE(information.box(), QString("help"));
        std::filesystem::remove(information.dir.file("help.txt"));
        QVERIFY(information.awayAndBack());
        QCOMPARE(reportedErrors().size(), 2);
        QCOMPARE(information.box(), QString("help"));
        QVERIFY(information.form.isVisible());
    }

    void comingBackFromTheErrorReportDoesNotReportAgain() {
        // The report is a dialog that takes the activation; coming back from it
        // must not read help.txt again, or a missing file would be reported forever.
        Information information;
        QDialog report;
        ilvea::setErrorReporter([&report](const QString& text) {
            reportedErrors().append(text);
            makeActive(report);
        });
        information.form.show();
        information.form.activateWindow();
        QTRY_COMPARE(reportedErrors().size(), 1);
        ilvea::test::installRecordingErrorReport();
        QTRY_VERIFY(report.isActiveWindow());
        report.hide();
        QVERIFY(makeActive(information.form));
        QCOMPARE(reportedErrors().size(), 1);
        // Another window of the program in between does count.
        QVERIFY(information.awayAndBack());
        QCOMPARE(reportedErrors().size(), 2);
    }
};

ILVEA_WINDOW_TEST_MAIN(Form3HelpTest)
#include "form3_help_test.moc"
