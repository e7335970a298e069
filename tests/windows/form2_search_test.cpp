// The memory editor's search: Enter in the search box selects the next
// occurrence in the memory box.

#include "support/temp_data_dir.h"
#include "window_test_main.h"
#include "windows/form2.h"
#include "windows/memory_editor_box.h"
#include "windows/search_text.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <string>
#include <utility>
#include <vector>

using ilvea::TForm2;
using ilvea::test::TempDataDir;

namespace {

using Selection = std::pair<int, int>;

// An editor shown on a memory file, active, with the file loaded.
struct Editor {
    // Both members are built before this body runs, so the form already exists when the file is
    // written. The file has to be there before activate() shows the form.
    explicit Editor(std::string_view memory) { dir.write("memory.txt", memory); }

    // Returns a result instead of checking it, because a QVERIFY in here would not end the calling
    // test. Events still waiting are processed before the answer, and the active window is looked
    // at again afterwards since they could have changed it.
    bool activate() {
        form.show();
        form.activateWindow();
        const bool active = QTest::qWaitForWindowActive(&form);
        QCoreApplication::processEvents();
        return active && QApplication::activeWindow() == &form;
    }

    // Back to the search box by keyboard, as a user would between searches.
    bool tabToSearchBox() {
        // The keyboard is used on purpose: a mouse click into the search box sets CURPOS back to
        // 1, and the next Enter would find the first hit again.
        QTest::keyClick(form.Memo1, Qt::Key_Tab);
        return form.Memo2->hasFocus();
    }

    void typeSearch(const QString& text) {
        form.Memo2->setFocus();
        for (const QChar ch : text) {
            // keyClicks aborts on lowercase non-ASCII letters in this Qt.
            if (ch.unicode() < 0x80)
                QTest::keyClick(form.Memo2, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, form.Memo2, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }

    void pressEnter() { QTest::keyClick(form.Memo2, Qt::Key_Return); }

    // Positions count from 0 and the end is exclusive, so the first "hello" is {0, 5}. They are
    // narrowed to int to fit the pair.
    Selection selection() const {
        return {static_cast<int>(form.Memo1->selectionStart()),
                static_cast<int>(form.Memo1->selectionEnd())};
    }

    // Declared before the form, so that the directory exists when the form is built and is removed
    // only after the form is gone.
    TempDataDir dir;
    TForm2 form;
};

} // namespace

// Lets the vector be stored in a test data column and fetched again. The macro must stand at
// global scope, which is why it comes after the namespace is closed.
Q_DECLARE_METATYPE(std::vector<Selection>)

class Form2SearchTest : public QObject {
    Q_OBJECT

private slots:
    // searchFrom counts positions from 1, both in `from` and in its result, which leaves 0 free to
    // mean that nothing was found. The box itself counts from 0.
    void searchFromFindsTheFirstOccurrenceAtOrAfterTheStart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("expected");
        QTest::newRow("first") << "hello world hello"
                               << "hello" << qsizetype(1) << qsizetype(1);
        // From 2 the first "hello" has already begun, so the answer is the second one, 12 counted
        // from 0 and 13 from 1. Starting at 14 in the next row is just past it and finds nothing.
        QTest::newRow("second") << "hello world hello"
                                << "hello" << qsizetype(2) << qsizetype(13);
        QTest::newRow("after last") << "hello world hello"
                                    << "hello" << qsizetype(14) << qsizetype(0);
        QTest::newRow("overlapping") << "aaa"
                                     << "aa" << qsizetype(2) << qsizetype(2);
        QTest::newRow("case-sensitive") << "hello"
                                        << "Hello" << qsizetype(1) << qsizetype(0);
        QTest::newRow("empty search") << "abc"
                                      << "" << qsizetype(1) << qsizetype(0);
        QTest::newRow("start at the last character") << "abc"
                                                     << "c" << qsizetype(3) << qsizetype(3);
        // Position 3 is the last character of "abc" and still a valid start. One further must give
        // 0 and not an error.
        QTest::newRow("start beyond the end") << "abc"
                                              << "c" << qsizetype(4) << qsizetype(0);
        QTest::newRow("empty text") << ""
                                    << "a" << qsizetype(1) << qsizetype(0);
        QTest::newRow("across a line break") << "ab\ncd"
                                             << "b\nc" << qsizetype(1) << qsizetype(2);
    }
    void searchFromFindsTheFirstOccurrenceAtOrAfterTheStart() {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, expected);
        QCOMPARE(ilvea::searchFrom(text, what, from), expected);
    }

    void successiveEntersSelectEachHitThenNothing_data() {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QString>("search");
        QTest::addColumn<std::vector<Selection>>("hits");
        QTest::newRow("two hits") << QByteArray("hello world hello") << "hello"
                                  << std::vector<Selection>{{0, 5}, {12, 17}};
        // The search goes on one character after the start of the last hit, not after its end.
        // Otherwise the hit at 1 would be skipped.
        QTest::newRow("overlapping hits")
            << QByteArray("aaa") << "aa" << std::vector<Selection>{{0, 2}, {1, 3}};
        QTest::newRow("case-sensitive")
            << QByteArray("hello") << "Hello" << std::vector<Selection>{};
        // 'Äpfel' is one character per letter; each CR LF is one break in the box.
        QTest::newRow("after non-ASCII and line breaks")
            << QByteArray("\xC3\x84pfel ~ ja\r\nBirne ~ nein\r\nBirne") << "Birne"
            << std::vector<Selection>{{11, 16}, {24, 29}};
        QTest::newRow("non-ASCII search text, case kept")
            << QByteArray("\xC3\x84pfel ~ ja\r\n\xC3\xA4pfel ~ nein")
            << QString::fromUtf8("\xC3\xA4pfel") << std::vector<Selection>{{11, 16}};
        // Only the second of the two spaces in the middle has an "a" after it, so the hit is 4 to
        // 6. A search that trimmed its text would find the "a" at 0.
        QTest::newRow("spaces are part of the search")
            << QByteArray("a b  a b") << " a" << std::vector<Selection>{{4, 6}};
    }
    void successiveEntersSelectEachHitThenNothing() {
        QFETCH(QByteArray, memory);
        QFETCH(QString, search);
        QFETCH(std::vector<Selection>, hits);
        Editor editor(memory.toStdString());
        QVERIFY(editor.activate());
        editor.typeSearch(search);
        for (const Selection& hit : hits) {
            editor.pressEnter();
            QCOMPARE(editor.selection(), hit);
            QCOMPARE(editor.form.Memo1->selectedText(), search);
            QVERIFY(editor.form.Memo1->hasFocus());
            // CURPOS counts from 1 and points one past the start of the hit. A hit at 12 is
            // position 13 in that count, so the next search starts at 14.
            QCOMPARE(editor.form.CURPOS, qsizetype(hit.first + 2));
            QVERIFY(editor.tabToSearchBox());
        }
        // No further hit: no wrap-around, and nothing at all changes.
        const Selection before = editor.selection();
        const qsizetype curpos = editor.form.CURPOS;
        editor.pressEnter();
        QCOMPARE(editor.selection(), before);
        QCOMPARE(editor.form.CURPOS, curpos);
        QVERIFY(editor.form.Memo2->hasFocus());
        QCOMPARE(editor.form.Memo2->toPlainText(), search);
    }

    void enterIsNeverTypedIntoTheSearchBox_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("empty search, Return") << "" << Qt::Key_Return;
        QTest::newRow("empty search, keypad Enter") << "" << Qt::Key_Enter;
        QTest::newRow("a miss") << "zzz" << Qt::Key_Return;
        QTest::newRow("a hit") << "b" << Qt::Key_Return;
    }
    void enterIsNeverTypedIntoTheSearchBox() {
        QFETCH(QString, search);
        QFETCH(Qt::Key, key);
        Editor editor("a\r\nb\r\n");
        QVERIFY(editor.activate());
        editor.typeSearch(search);
        const bool hit = search == "b";
        const Selection before = editor.selection();
        QTest::keyClick(editor.form.Memo2, key);
        QCOMPARE(editor.form.Memo2->toPlainText(), search);
        // The block count is a second check that no line break got into the search box, which an
        // empty search text would make easy to miss.
        QCOMPARE(editor.form.Memo2->blockCount(), 1);
        QCOMPARE(editor.selection(), hit ? Selection(2, 3) : before);
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("a\nb\n"));
    }

    void aPastedLineBreakMatchesTheLineBreakInTheMemory_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("CR LF") << "two\r\nthr";
        QTest::newRow("LF") << "two\nthr";
        QTest::newRow("CR") << "two\rthr";
    }
    void aPastedLineBreakMatchesTheLineBreakInTheMemory() {
        QFETCH(QString, pasted);
        Editor editor("one\r\ntwo\r\nthree\r\ntwo thr");
        QVERIFY(editor.activate());
        QApplication::clipboard()->setText(pasted);
        editor.form.Memo2->setFocus();
        editor.form.Memo2->paste();
        editor.pressEnter();
        // "one" and its break take 0 to 3, so "two" starts at 4 and "thr" ends at 11. The pasted
        // break has to match as one character in each of the three spellings.
        QCOMPARE(editor.selection(), Selection(4, 11));
        QCOMPARE(editor.form.Memo1->selectedText(), QString("two\nthr"));
        QCOMPARE(editor.form.CURPOS, qsizetype(6));
        // The same words on one line are not the same text.
        QVERIFY(editor.tabToSearchBox());
        editor.pressEnter();
        QCOMPARE(editor.selection(), Selection(4, 11));
    }

    void aSearchAfterEditsFindsTheBoxAsItIsNow() {
        // The search keeps a copy of the box's text between searches; every kind
        // of edit must reach it.
        Editor editor("alpha\r\nbeta\r\ngamma\r\ndelta\r\n");
        QVERIFY(editor.activate());
        // CURPOS is set to 1 by hand so that each search starts at the top. Without that it would
        // go on from the last hit and could miss a text that stands earlier.
        const auto searchFromTop = [&](const QString& what) {
            editor.form.Memo2->setPlainText(what);
            editor.form.CURPOS = 1;
            editor.pressEnter();
            return editor.selection();
        };
        // Works out the hit from the box's present text, apart from the search. If the text isn't
        // there it gives -1, which no selection in the box can equal, so the comparison fails
        // instead of passing by chance.
        const auto expected = [&](const QString& what) {
            const int at = static_cast<int>(editor.form.Memo1->toPlainText().indexOf(what));
            return at < 0 ? Selection(-1, -1) : Selection(at, at + static_cast<int>(what.size()));
        };
        QCOMPARE(searchFromTop("delta"), expected("delta"));

        // Typed into a middle line: the lines after it move.
        editor.form.Memo1->setCursorPosition(8);
        editor.form.Memo1->insertPlainText("XY\nnew line ");
        QCOMPARE(searchFromTop("delta"), expected("delta"));
        QCOMPARE(searchFromTop("new line"), expected("new line"));

        // Typed at the end, then a line removed near the top, then undone.
        editor.form.Memo1->moveCursorToEnd();
        editor.form.Memo1->insertPlainText("omega");
        QCOMPARE(searchFromTop("omega"), expected("omega"));
        editor.form.Memo1->setCursorPosition(0);
        // Shift+Down from 0 selects "alpha" with its break, so removing it moves everything after
        // it up by 6 characters.
        QTest::keyClick(editor.form.Memo1, Qt::Key_Down, Qt::ShiftModifier);
        editor.form.Memo1->removeSelectedText();
        QCOMPARE(editor.form.Memo1->toPlainText().startsWith("beXY"), true);
        QCOMPARE(searchFromTop("omega"), expected("omega"));
        QCOMPARE(searchFromTop("gamma"), expected("gamma"));
        // The undo changes the text without any typing, and the search must notice that too:
        // "alpha" is back, and "omega" has moved down again.
        editor.form.Memo1->undo();
        QCOMPARE(searchFromTop("alpha"), expected("alpha"));
        QCOMPARE(searchFromTop("omega"), expected("omega"));
    }

    void aClickIntoTheSearchBoxRestartsAtTheTop() {
        Editor editor("hello world hello");
        QVERIFY(editor.activate());
        editor.typeSearch("hello");
        editor.pressEnter();
        QVERIFY(editor.tabToSearchBox());
        editor.pressEnter();
        QCOMPARE(editor.selection(), Selection(12, 17));
        // Without a position the click lands in the middle of the box. It resets CURPOS to 1, so
        // the next Enter finds the first "hello" and not nothing, as it would after the last hit.
        QTest::mouseClick(editor.form.Memo2->viewport(), Qt::LeftButton);
        QCOMPARE(editor.form.CURPOS, qsizetype(1));
        QVERIFY(editor.form.Memo2->hasFocus());
        editor.pressEnter();
        QCOMPARE(editor.selection(), Selection(0, 5));
    }

    void aHitFarFromTheCaretIsScrolledIntoView() {
        std::string memory;
        for (int i = 0; i < 400; ++i)
            memory += "record " + std::to_string(i) + " ~ answer\r\n";
        Editor editor(memory);
        // So low a window shows only a few of the 400 lines, and the hit can't be in view without
        // scrolling.
        editor.form.resize(400, 200);
        QVERIFY(editor.activate());
        // Activation shows the end of the memory, far below the hit.
        QVERIFY(editor.form.Memo1->verticalScrollBar()->value() > 300);
        QVERIFY(editor.form.Memo1->viewport()->rect().contains(editor.form.Memo1->cursorRect()));
        editor.typeSearch("record 12 ");
        editor.pressEnter();
        QCOMPARE(editor.form.Memo1->cursorLine(), 12);
        QVERIFY(editor.form.Memo1->viewport()->rect().contains(editor.form.Memo1->cursorRect()));
    }
};

ILVEA_WINDOW_TEST_MAIN(Form2SearchTest)
#include "form2_search_test.moc"
