// The debug window: trace lines collect in the trace box, shown or not.

#include "window_test_main.h"
#include "windows/form4.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <string>
#include <vector>

using ilvea::TForm4;
using ilvea::test::makeActive;

namespace {} // namespace

class Form4TraceTest : public QObject {
    Q_OBJECT

private slots:
    void windowLayout() {
        TForm4 form;
        QVERIFY(!form.isVisible());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Debug"));
        QCOMPARE(form.size(), QSize(746, 200));
        QCOMPARE(form.pos(), QPoint(90, 265));
        QCOMPARE(form.Memo1->geometry(), form.rect());
        QCOMPARE(form.Memo1->accessibleName(), QString("Debug trace"));
        QVERIFY(!form.Memo1->isReadOnly());
    }

    void batchesAppendInOrderAfterTheFirstLine() {
        TForm4 form;
        QCOMPARE(form.Memo1->toPlainText(), QString("Debug info"));
        QCOMPARE(form.Memo1->blockCount(), 1);
        form.appendTraceLines({"processsing  who are you ", "who are you ~ i am ilvea 30"});
        form.appendTraceLines({});
        form.appendTraceLines({"processsing  gr\xC3\xBC\xC3\x9F "});
        form.appendTraceLines({""});
        form.appendTraceLines({"processsing  x "});
        QCOMPARE(form.Memo1->toPlainText(),
                 QString::fromUtf8("Debug info\nprocesssing  who are you \n"
                                   "who are you ~ i am ilvea 30\nprocesssing  grüß \n\n"
                                   "processsing  x "));
        // Collected while hidden; showing the window shows every line.
        QVERIFY(!form.isVisible());
        QVERIFY(makeActive(form));
        QCOMPARE(form.Memo1->blockCount(), 6);
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.Memo1->blockCount(), 6);
    }

    void appendingTakesNoFocusAndNeitherShowsNorActivates_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown behind another window") << true;
    }
    void appendingTakesNoFocusAndNeitherShowsNorActivates() {
        QFETCH(bool, shown);
        TForm4 form;
        if (shown)
            QVERIFY(makeActive(form));
        QLineEdit input;
        QVERIFY(makeActive(input));
        input.setFocus();
        QVERIFY(input.hasFocus());
        form.appendTraceLines({"processsing  a ", "a ~ b 10"});
        QCoreApplication::processEvents();
        QCOMPARE(form.isVisible(), shown);
        QCOMPARE(QApplication::activeWindow(), &input);
        QCOMPARE(QApplication::focusWidget(), &input);
        QCOMPARE(form.Memo1->document()->lastBlock().text(), QString("a ~ b 10"));
    }

    void aBatchOfTwentyThousandLinesIsAppendedWhole() {
        TForm4 form;
        QVERIFY(makeActive(form));
        std::vector<std::string> lines;
        for (int i = 0; i < 20000; ++i)
            lines.push_back("record " + std::to_string(i) + " ~ answer 30");
        form.appendTraceLines(lines);
        form.appendTraceLines({"processsing  next "});
        QCOMPARE(form.Memo1->blockCount(), 20002);
        QCOMPARE(form.Memo1->document()->findBlockByNumber(1).text(),
                 QString("record 0 ~ answer 30"));
        QCOMPARE(form.Memo1->document()->findBlockByNumber(20000).text(),
                 QString("record 19999 ~ answer 30"));
        QCOMPARE(form.Memo1->document()->lastBlock().text(), QString("processsing  next "));
    }
};

ILVEA_WINDOW_TEST_MAIN(Form4TraceTest)
#include "form4_trace_test.moc"
