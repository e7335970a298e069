// The memory editor loading a large memory.txt aside: the box and the commands
// that change the file wait for the text, and nothing typed meanwhile reaches
// a half-loaded box.

#include "support/temp_data_dir.h"
#include "window_test_main.h"
#include "windows/form2.h"
#include "windows/memory_editor_box.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <string>

using ilvea::TForm2;
using ilvea::test::reportedErrors;
using ilvea::test::TempDataDir;

namespace {

// A memory of `lines` records, and its text as the box shows it.
struct Memory {
    explicit Memory(int lines, const std::string& salt = "") {
        for (int i = 0; i < lines; ++i) {
            const std::string line = "question " + std::to_string(i) + salt + " ~ answer";
            file += line + "\r\n";
            box += QString::fromStdString(line) + QLatin1Char('\n');
        }
    }
    std::string file;
    QString box;
};

// An editor that loads every memory aside, shown but not yet through an
// event loop turn: its activation's load is under way.
struct Editor {
    explicit Editor(const Memory& memory) {
        reportedErrors().clear();
        dir.write("memory.txt", memory.file);
        form.setLoadAsideFrom(1);
        form.show();
        form.FormActivate();
    }
    ~Editor() { reportedErrors().clear(); }

    QString status() const { return form.findChild<QLabel*>("status")->text(); }
    bool waitForTheLoad() {
        return QTest::qWaitFor([this] { return !form.isLoading(); }, 20000);
    }

    TempDataDir dir;
    TForm2 form;
};

} // namespace

class Form2LoadTest : public QObject {
    Q_OBJECT

private slots:
    void theBoxAndTheCommandsWaitForTheText() {
        const Memory memory(20000);
        Editor editor(memory);
        QVERIFY(editor.form.isLoading());
        QCOMPARE(editor.status(), QString("Loading..."));
        QVERIFY(!editor.form.Memo1->isEnabled());
        QVERIFY(!editor.form.MenuItem1->isEnabled());
        QVERIFY(!editor.form.MenuItem2->isEnabled());
        // Neither typing nor a command reaches the box or the file meanwhile.
        QTest::keyClicks(editor.form.Memo1, "typed");
        editor.form.MenuItem2Click();
        editor.form.MenuItem1Click();
        QVERIFY(editor.form.isVisible());
        QCOMPARE(editor.dir.read("memory.txt"), memory.file);
        QVERIFY(editor.form.isLoading());

        QVERIFY(editor.waitForTheLoad());
        QCOMPARE(editor.form.Memo1->toPlainText(), memory.box);
        QVERIFY(!editor.form.Memo1->isModified());
        QVERIFY(editor.form.Memo1->isEnabled());
        QVERIFY(editor.form.MenuItem1->isEnabled() && editor.form.MenuItem2->isEnabled());
        QCOMPARE(editor.status(), QString());
        // As after a load at once: the caret at the end, ready for typing.
        QCOMPARE(editor.form.Memo1->cursorPosition(), memory.box.size());
        QTest::keyClicks(editor.form.Memo1, "x ~ y");
        QCOMPARE(editor.form.Memo1->toPlainText(), memory.box + "x ~ y");
        QVERIFY(reportedErrors().isEmpty());
    }

    void aSearchAskedForWhileLoadingRunsOnTheText() {
        const Memory memory(20000);
        Editor editor(memory);
        const QString wanted = "question 19990 ~";
        editor.form.Memo2->setPlainText(wanted);
        QTest::keyClick(editor.form.Memo2, Qt::Key_Return);
        QCOMPARE(editor.form.Memo2->toPlainText(), wanted); // Enter swallowed
        QVERIFY(!editor.form.Memo1->hasSelection());
        QVERIFY(editor.waitForTheLoad());
        const qsizetype at = memory.box.indexOf(wanted);
        QCOMPARE(editor.form.Memo1->selectionStart(), at);
        QCOMPARE(editor.form.Memo1->selectedText(), wanted);
        QCOMPARE(editor.form.CURPOS, at + 2);
    }

    void activationsDuringTheLoadWaitForIt() {
        const Memory memory(20000);
        Editor editor(memory);
        editor.form.FormActivate();
        editor.form.FormActivate();
        QVERIFY(editor.waitForTheLoad());
        QCOMPARE(editor.form.Memo1->toPlainText(), memory.box);
        // Unchanged since: coming back loads nothing.
        editor.form.FormActivate();
        QVERIFY(!editor.form.isLoading());
    }

    void closingDuringTheLoadDropsItAndTheNextShowingReadsTheFileAnew() {
        const Memory before(20000);
        Editor editor(before);
        editor.form.close();
        QVERIFY(!editor.form.isLoading());
        QVERIFY(editor.form.Memo1->isEnabled());
        QCOMPARE(editor.status(), QString());
        QCOMPARE(editor.form.Memo1->characterCount(), qsizetype(0));
        // Changed while the dropped read may still run: the next showing reads again.
        const Memory after(20000, " changed");
        editor.dir.write("memory.txt", after.file);
        editor.form.show();
        editor.form.FormActivate();
        QVERIFY(editor.form.isLoading());
        QVERIFY(editor.waitForTheLoad());
        QCOMPARE(editor.form.Memo1->toPlainText(), after.box);
    }

    void whatTheMainWindowLearnsDuringTheLoadIsKeptBySaveAndExit() {
        const Memory memory(20000);
        Editor editor(memory);
        // The conversation appends while the editor reads.
        const std::string learnt = "learnt meanwhile ~ yes\r\n";
        editor.dir.write("memory.txt", memory.file + learnt);
        QVERIFY(editor.waitForTheLoad());
        editor.form.Memo1->moveCursorToEnd();
        QTest::keyClicks(editor.form.Memo1, "typed ~ 1");
        editor.form.MenuItem2Click();
        const std::string saved = editor.dir.read("memory.txt");
        // Whether the read saw the learnt line or not, it is there once.
        const auto count = [&saved](const std::string& what) {
            int found = 0;
            for (std::size_t at = saved.find(what); at != std::string::npos;
                 at = saved.find(what, at + 1))
                ++found;
            return found;
        };
        QCOMPARE(count("learnt meanwhile ~ yes\r\n"), 1);
        QCOMPARE(count("typed ~ 1"), 1);
        QCOMPARE(count("question 19999 ~ answer\r\n"), 1);
    }
};

ILVEA_WINDOW_TEST_MAIN(Form2LoadTest)
#include "form2_load_test.moc"
