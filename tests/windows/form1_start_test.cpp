// A large memory is read on a thread of its own at the first showing: the window
// is there at once, keys typed meanwhile wait for the load and then arrive whole,
// the greeting follows the load, and nothing touches memory.txt before it.

#include "engine/activation.h"
#include "form1_fixture.h"
#include "window_test_main.h"

#include <QDeadlineTimer>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>

using namespace ilvea;
using namespace ilvea::test;

namespace {

constexpr const char* kMemory = "who are you ~ i am ilvea\r\n"
                                "what is the colour of the sky ~ blue\r\n"
                                "how old are you ~ nineteen\r\n";

struct ReadAside : Form1Fixture {
    explicit ReadAside(const std::string& memory = kMemory)
        : Form1Fixture(Options{.show = false, .readMemoryAsideFrom = 0}) {
        dir.write("memory.txt", memory);
        start();
        reportedErrors().clear(); // the start-up picture, absent here
        // The first showing starts the read; the test types before the event
        // loop can hand the loaded lines back.
        form().show();
    }
};

} // namespace

class Form1StartTest : public QObject {
    Q_OBJECT

private slots:
    void keysTypedWhileTheMemoryLoadsArriveWholeAfterIt() {
        ReadAside chat;
        TForm1& form = chat.form();
        QVERIFY(!form.menuBar()->isEnabled());
        QVERIFY(chat.dataRecords().empty());
        form.Memo2->clear();
        chat.type("what is the colour of the sky", true);
        QCOMPARE(form.Memo2->toPlainText(), QString());

        QTRY_COMPARE(form.Memo1->toPlainText(), QStringLiteral("Blue."));
        QVERIFY(form.menuBar()->isEnabled());
        QCOMPARE(form.Memo2->toPlainText(), QString());
        QCOMPARE(chat.dataRecords().size(), 4u);
        QCOMPARE(QString::fromStdString(chat.dataRecords().back()),
                 QStringLiteral("what is the colour of the sky ~ blue"));
        QCOMPARE(reportedErrors().join(QStringLiteral(" | ")), QString());
    }

    // The keys held during the load are delivered as posted events: one typed
    // before they have all arrived waits behind them instead of overtaking.
    void aKeyTypedWhileHeldOnesAreDeliveredComesAfterThem() {
        ReadAside chat;
        TForm1& form = chat.form();
        form.Memo2->clear();
        chat.type("abc", false);
        QCOMPARE(form.Memo2->toPlainText(), QString());
        // Only the window's own calls: the end of the load, not the keys it delivers.
        QDeadlineTimer deadline(5000);
        while (!form.menuBar()->isEnabled() && !deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
            QThread::msleep(1);
        }
        QVERIFY(form.menuBar()->isEnabled());
        QCOMPARE(form.Memo2->toPlainText(), QString());
        chat.type("d", false);
        QTRY_COMPARE(form.Memo2->toPlainText(), QStringLiteral("abcd"));
    }

    void theGreetingWaitsForTheLoad() {
        ReadAside chat;
        chat.form().Timer1Timer();
        QVERIFY(chat.spoken().empty());
        QTRY_VERIFY(chat.form().menuBar()->isEnabled());
        chat.form().Timer1Timer();
        QCOMPARE(chat.spoken().size(), 1u);
    }

    // Another program added a line while Ilvea ran: the turn's save keeps it,
    // and the reading again that follows runs aside, keys typed meanwhile
    // waiting for it.
    void aSaveThatMergedReadsTheMemoryAgainAside() {
        ReadAside chat;
        TForm1& form = chat.form();
        QTRY_VERIFY(form.menuBar()->isEnabled());
        chat.dir.write("memory.txt",
                       std::string(kMemory) + "what is your name ~ ilvea the second\r\n");
        form.Memo2->clear();
        chat.type("how old are you", true);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Nineteen."));
        QVERIFY(!form.menuBar()->isEnabled());
        chat.type("what is your name", true);
        QCOMPARE(form.Memo2->toPlainText(), QString());

        QTRY_COMPARE(form.Memo1->toPlainText(), QStringLiteral("Ilvea the second."));
        QVERIFY(form.menuBar()->isEnabled());
        const std::vector<std::string> expected{
            "who are you ~ i am ilvea",   "what is the colour of the sky ~ blue",
            "how old are you ~ nineteen", "what is your name ~ ilvea the second",
            "how old are you ~ nineteen", "what is your name ~ ilvea the second"};
        QTRY_COMPARE(chat.lines("memory.txt"), expected);
        QCOMPARE(chat.dataRecords(), expected);
        QCOMPARE(reportedErrors().join(QStringLiteral(" | ")), QString());
    }

    // A turn over a large memory would wait for the search's index while it is
    // made aside: the Enter waits instead, the window answering meanwhile, and
    // the keys after it wait with it.
    void anEnterWaitsForTheSearchIndexAside() {
        std::string memory;
        for (int i = 0; i < 20000; ++i)
            memory += "filler question " + std::to_string(i) + " ~ filler\r\n";
        ReadAside chat(memory + kMemory);
        TForm1& form = chat.form();
        QTRY_VERIFY(form.menuBar()->isEnabled());
        // As opening the editor does: the next turn makes the index again.
        releaseSearch(form.conversation);
        form.Memo2->clear();
        chat.type("how old are you", true);
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("how old are you"));
        chat.type("x", false);
        QCOMPARE(form.Memo2->toPlainText(), QStringLiteral("how old are you"));

        QTRY_COMPARE(form.Memo1->toPlainText(), QStringLiteral("Nineteen."));
        QTRY_COMPARE(form.Memo2->toPlainText(), QStringLiteral("x"));
        QCOMPARE(QString::fromStdString(chat.dataRecords().back()),
                 QStringLiteral("how old are you ~ nineteen"));
        QCOMPARE(reportedErrors().join(QStringLiteral(" | ")), QString());
    }

    // Closing or opening a side window before the load ends saves nothing:
    // memory.txt keeps every line.
    void memoryTxtIsLeftAloneUntilItIsLoaded() {
        {
            ReadAside chat;
            chat.form().close();
            QCOMPARE(chat.exitCodes, std::vector<int>{0});
            QCOMPARE(chat.dir.read("memory.txt"), std::string(kMemory));
        }
        ReadAside chat;
        QTRY_VERIFY(chat.form().menuBar()->isEnabled());
        chat.form().close();
        QCOMPARE(chat.dir.read("memory.txt"), std::string(kMemory));
        QCOMPARE(reportedErrors().join(QStringLiteral(" | ")), QString());
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1StartTest)
#include "form1_start_test.moc"
