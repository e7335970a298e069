// The memory box as a text box: keys, the mouse, the clipboard, undo and
// scrolling, each case a key sequence on a starting text and what it leaves.

#include "window_test_main.h"
#include "windows/memory_editor_box.h"
#include "windows/memory_editor_lines.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStringList>
#include <stdexcept>

using ilvea::LineStore;
using ilvea::MemoryBox;

namespace {

// Plays `keys` on the box: plain characters are typed, and a name in braces is
// a key, with S- for Shift and C- for Ctrl before it: {S-Right}, {C-z}.
void play(MemoryBox& box, const QString& keys) {
    // Each pass takes one step from `keys`: a plain character, or a whole braced name, after which
    // `i` stands on the closing brace and the loop's increment moves past it. An opening brace
    // always starts a name, so it can't be typed through this notation.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] != QLatin1Char('{')) {
            const QChar typed = keys[i];
            // The char overload of keyClick is meant for ASCII, so any other character goes out as
            // a bare key event that carries its text and no key code. One QChar is sent at a time.
            if (typed.unicode() < 0x80)
                QTest::keyClick(&box, typed.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(typed),
                                    Qt::NoModifier);
            continue;
        }
        const qsizetype end = keys.indexOf(QLatin1Char('}'), i);
        QString name = keys.mid(i + 1, end - i - 1);
        i = end;
        Qt::KeyboardModifiers modifiers;
        // Strips the prefixes from the left, so modifiers can be stacked: "S-C-End" adds Shift,
        // then Control, and leaves "End". The size test comes first so that name[1] exists, and a
        // one-letter key such as the "z" of "C-z" ends the loop. A prefix other than S counts as
        // Control.
        while (name.size() > 2 && name[1] == QLatin1Char('-')) {
            modifiers |= name[0] == QLatin1Char('S') ? Qt::ShiftModifier : Qt::ControlModifier;
            name = name.mid(2);
        }
        static const QHash<QString, Qt::Key> named = {
            {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right},      {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down},   {"Home", Qt::Key_Home},        {"End", Qt::Key_End},
            {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown},    {"BS", Qt::Key_Backspace},
            {"Del", Qt::Key_Delete},  {"Enter", Qt::Key_Return},     {"Tab", Qt::Key_Tab},
            {"Ins", Qt::Key_Insert},  {"KeypadEnter", Qt::Key_Enter}};
        // What is left as a single character is a lowercase letter key, reached by its distance
        // from 'a': 'z' is 25 past it, which gives Key_Z. Longer names are looked up in the table.
        if (name.size() == 1)
            QTest::keyClick(&box, static_cast<Qt::Key>(Qt::Key_A + (name[0].unicode() - 'a')),
                            modifiers);
        else if (named.contains(name))
            QTest::keyClick(&box, named.value(name), modifiers);
        else
            QFAIL(qPrintable("no such key in the test: " + name));
    }
}

// A box on screen and focused, with `text` and the cursor and anchor given.
struct Box {
    // The text is set before the selection because cursor and anchor are positions in it. An
    // anchor of -1 falls back to the cursor, which means nothing is selected. The fixed size
    // matters to the mouse tests, whose x of 280 has to lie far right inside the box.
    explicit Box(const QString& text, qsizetype cursor = 0, qsizetype anchor = -1) {
        box.resize(300, 200);
        box.setPlainText(text);
        box.setSelection(anchor < 0 ? cursor : anchor, cursor);
        box.show();
        box.activateWindow();
        box.setFocus();
        // Keys and focus checks depend on an active window. Throwing stops the test here, whereas
        // a QVERIFY would only return from the constructor and let the test run on with an
        // inactive box.
        if (!QTest::qWaitForWindowActive(&box))
            throw std::runtime_error("the memory box did not become active");
    }
    // The middle of line `line` (counted from the first shown) at `x` in the viewport.
    QPoint pointOnLine(qsizetype line, int x) const {
        const int height = QFontMetrics(box.font()).height();
        return {x, 4 + static_cast<int>(line - box.firstVisibleLine()) * height + height / 2};
    }
    MemoryBox box;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named like it. Every test builds its own box, so the clipboard is the only state that passes
// between them, and the tests that read it fill it first. Q_OBJECT in a .cpp file needs the moc
// include after the class.
class MemoryBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Screen readers read it as an editable text: its characters, cursor and
    // selection, kept in step with edits.
    void screenReadersSeeAnEditableText() {
        Box b(QStringLiteral("hello\nworld"), 3);
        b.box.setAccessibleName(QStringLiteral("Memory"));
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&b.box);
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Memory"));
        QVERIFY(box->state().editable && box->state().multiLine);
        QAccessibleTextInterface* text = box->textInterface();
        QVERIFY(text);
        // Five letters, one line break and five letters: the break counts as one character, and
        // all the offsets below rest on that.
        QCOMPARE(text->characterCount(), 11);
        QCOMPARE(text->text(0, -1), QStringLiteral("hello\nworld"));
        // The end offset is exclusive and -1 stands for the end of the text. Offsets 4 to 7 hold
        // the "o", the break, "w" and "o".
        QCOMPARE(text->text(4, 8), QStringLiteral("o\nwo"));
        QCOMPARE(text->cursorPosition(), 3);
        QCOMPARE(text->selectionCount(), 0);

        // The first argument is the index of the selection, not a position. The change is made
        // through the accessible interface and read back from the box, then through the interface
        // again.
        text->setSelection(0, 6, 11);
        QCOMPARE(b.box.selectedText(), QStringLiteral("world"));
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE((QPair<int, int>(start, end)), (QPair<int, int>(6, 11)));

        // Here the edit goes the other way, into the box directly. It replaces the selected
        // "world", so the cursor ends at 6 + 5 = 11, and the interface obtained earlier has to
        // report the new text.
        b.box.insertPlainText(QStringLiteral("there"));
        QCOMPARE(text->text(0, -1), QStringLiteral("hello\nthere"));
        QCOMPARE(text->cursorPosition(), 11);
        QVERIFY(!text->characterRect(0).isEmpty());
        // A round trip between offset and screen position. Offset 7 is the "h" of "there", and the
        // point lies one pixel inside its left edge at half height, so that it falls nearest to
        // that offset and not to the next one.
        const QRect seventh = text->characterRect(7);
        QCOMPARE(text->offsetAtPoint(seventh.topLeft() + QPoint(1, seventh.height() / 2)), 7);
    }

    void keysEditAndMove_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("cursor");
        QTest::addColumn<qsizetype>("anchor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qsizetype>("cursorAfter");
        QTest::addColumn<qsizetype>("anchorAfter");
        // The typed parameters turn the literals into the column types. Streamed directly, a plain
        // 3 would be an int, which doesn't match a qsizetype column, and Qt Test insists on an
        // exact match. The streaming order must stay that of the columns above.
        const auto row = [](const char* name, const QString& text, qsizetype cursor,
                            qsizetype anchor, const QString& keys, const QString& after,
                            qsizetype cursorAfter, qsizetype anchorAfter) {
            QTest::newRow(name) << text << cursor << anchor << keys << after << cursorAfter
                                << anchorAfter;
        };
        // The cursor and anchor are positions; -1 as the anchor means no selection.
        row("typing into an empty box", "", 0, -1, "abc", "abc", 3, 3);
        row("typing in the middle", "ac", 1, -1, "b", "abc", 2, 2);
        // Two and three bytes in UTF-8, but one QChar each, so the cursor ends at 2. These take
        // the key event branch of play().
        row("non-ASCII typing", "", 0, -1, QString::fromUtf8("\xC3\xA4\xE2\x82\xAC"),
            QString::fromUtf8("\xC3\xA4\xE2\x82\xAC"), 2, 2);
        row("Enter splits a line", "abcd", 2, -1, "{Enter}", "ab\ncd", 3, 3);
        row("Shift+Enter is a line break too", "abcd", 2, -1, "{S-Enter}", "ab\ncd", 3, 3);
        row("keypad Enter is a line break too", "ab", 2, -1, "{KeypadEnter}", "ab\n", 3, 3);
        row("Backspace deletes the character before", "abc", 3, -1, "{BS}", "ab", 2, 2);
        row("Backspace at a line start joins the lines", "ab\ncd", 3, -1, "{BS}", "abcd", 2, 2);
        row("Backspace at the start does nothing", "ab", 0, -1, "{BS}", "ab", 0, 0);
        row("Delete deletes the character after", "abc", 0, -1, "{Del}", "bc", 0, 0);
        row("Delete at a line end joins the lines", "ab\ncd", 2, -1, "{Del}", "abcd", 2, 2);
        row("Delete at the end does nothing", "ab", 2, -1, "{Del}", "ab", 2, 2);
        row("Backspace deletes a selection", "abcd", 3, 1, "{BS}", "ad", 1, 1);
        // The selection runs from 1 to 4 and covers "b", the break and "c", so the two lines
        // become one and the cursor lands where the selection began.
        row("Delete deletes a selection over lines", "ab\ncd", 4, 1, "{Del}", "ad", 1, 1);
        row("typing replaces the selection", "abcd", 1, -1, "{S-Right}{S-Right}X", "aXd", 2, 2);
        // The first step takes in "b" and the second the break, which moves the cursor to 3, the
        // start of the next line, while the anchor stays at 1.
        row("a selection over a line break", "ab\ncd", 1, -1, "{S-Right}{S-Right}", "ab\ncd", 3, 1);
        row("Right at a line end goes to the next line", "ab\ncd", 2, -1, "{Right}", "ab\ncd", 3,
            3);
        row("Left at a line start goes to the line before", "ab\ncd", 3, -1, "{Left}", "ab\ncd", 2,
            2);
        // With a selection, a plain arrow key goes to the edge of the selection instead of moving
        // one character: from 3 the cursor goes to 1, not 2.
        row("Left ends a selection at its start", "abcd", 3, 1, "{Left}", "abcd", 1, 1);
        row("Right ends a selection at its end", "abcd", 1, 3, "{Right}", "abcd", 3, 3);
        row("Home and End", "abc\ndef", 5, -1, "{Home}", "abc\ndef", 4, 4);
        row("End", "abc\ndef", 5, -1, "{End}", "abc\ndef", 7, 7);
        row("Shift+Home selects to the line start", "abc\ndef", 6, -1, "{S-Home}", "abc\ndef", 4,
            6);
        row("Ctrl+Home", "abc\ndef", 6, -1, "{C-Home}", "abc\ndef", 0, 0);
        row("Ctrl+End", "abc\ndef", 1, -1, "{C-End}", "abc\ndef", 7, 7);
        row("Shift+Ctrl+End selects to the end", "abc\ndef", 1, -1, "{S-C-End}", "abc\ndef", 7, 1);
        // The second line starts at 7, so column 4 there is position 11.
        row("Down keeps the column", "abcdef\nabcdef", 4, -1, "{Down}", "abcdef\nabcdef", 11, 11);
        // The wanted column outlives a line too short for it. Column 5 is cut to the end of "ab"
        // at 9 on the first Down, and the second reaches 10 + 5 = 15. The next row checks the stop
        // halfway.
        row("Down over a short line comes back to the column", "abcdef\nab\nabcdef", 5, -1,
            "{Down}{Down}", "abcdef\nab\nabcdef", 15, 15);
        row("Down on a short line goes to its end", "abcdef\nab\nabcdef", 5, -1, "{Down}",
            "abcdef\nab\nabcdef", 9, 9);
        row("Up keeps the column", "abcdef\nabcdef", 10, -1, "{Up}", "abcdef\nabcdef", 3, 3);
        row("Up on the first line does nothing", "abc\ndef", 1, -1, "{Up}", "abc\ndef", 1, 1);
        row("Down on the last line does nothing", "abc\ndef", 5, -1, "{Down}", "abc\ndef", 5, 5);
        row("Shift+Down selects a line", "abc\ndef", 0, -1, "{S-Down}", "abc\ndef", 4, 0);
        row("Ctrl+A selects everything", "abc\ndef", 2, -1, "{C-a}", "abc\ndef", 7, 0);
        row("Ctrl+A and typing replaces everything", "abc\ndef", 2, -1, "{C-a}x", "x", 1, 1);
        row("Ctrl+Backspace deletes the word before", "hello world", 11, -1, "{C-BS}", "hello ", 6,
            6);
        // The space after the word goes with it, in step with Ctrl+Right below, which also travels
        // from 0 to 6.
        row("Ctrl+Delete deletes the word after", "hello world", 0, -1, "{C-Del}", "world", 0, 0);
        row("Ctrl+Right goes to the next word", "hello world", 0, -1, "{C-Right}", "hello world", 6,
            6);
        row("Ctrl+Left goes to the word before", "hello world", 11, -1, "{C-Left}", "hello world",
            6, 6);
        // Positions count UTF-16 units: "a" is one and the emoji two, so the text ends at 3.
        // Stopping at 2 would put the cursor inside the pair.
        row("a surrogate pair is one step", QString::fromUtf8("a\xF0\x9F\x98\x80"), 3, -1, "{Left}",
            QString::fromUtf8("a\xF0\x9F\x98\x80"), 1, 1);
        row("Backspace deletes a surrogate pair whole", QString::fromUtf8("a\xF0\x9F\x98\x80"), 3,
            -1, "{BS}", "a", 1, 1);
        row("Ctrl with a letter types nothing", "ab", 2, -1, "{C-q}", "ab", 2, 2);
        row("Tab types nothing", "ab", 2, -1, "{Tab}", "ab", 2, 2);
        row("undo takes back the typing at once", "x", 1, -1, "abc{C-z}", "x", 1, 1);
        row("redo brings it again", "x", 1, -1, "abc{C-z}{S-C-z}", "xabc", 4, 4);
        // There are three steps here: "ab", the break and "cd". One undo removes "cd" only, and
        // the second one in the next row removes the break.
        row("undo of a line break is its own step", "", 0, -1, "ab{Enter}cd{C-z}", "ab\n", 3, 3);
        row("undo twice", "", 0, -1, "ab{Enter}cd{C-z}{C-z}", "ab", 2, 2);
        // Undo has to restore the cursor and the anchor as well as the text, each on its own side:
        // cursor 3, anchor 1.
        row("undo of a deleted selection brings the selection back", "abcd", 3, 1, "{Del}{C-z}",
            "abcd", 3, 1);
        row("undo of a join", "ab\ncd", 3, -1, "{BS}{C-z}", "ab\ncd", 3, 3);
        // The undo empties the box and "c" starts a new history, so the redo finds nothing to
        // bring back and "ab" stays gone.
        row("typing after an undo ends the redo", "", 0, -1, "ab{C-z}c{S-C-z}", "c", 1, 1);
        // Left and Right bring the cursor back to where the typing stopped, so the position alone
        // can't tell that it moved. "cd" must still be a step of its own.
        row("moving ends an undo step", "", 0, -1, "ab{Left}{Right}cd{C-z}", "ab", 2, 2);
    }
    void keysEditAndMove() {
        QFETCH(QString, text);
        QFETCH(qsizetype, cursor);
        QFETCH(qsizetype, anchor);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(qsizetype, cursorAfter);
        QFETCH(qsizetype, anchorAfter);
        Box box(text, cursor, anchor);
        QVERIFY(box.box.hasFocus());
        play(box.box, keys);
        QCOMPARE(box.box.toPlainText(), after);
        QCOMPARE(box.box.cursorPosition(), cursorAfter);
        QCOMPARE(box.box.anchorPosition(), anchorAfter);
        // The text is read a second way and must agree with toPlainText(). The line count is
        // checked against the breaks in the expected text, so a wrong line index shows up even
        // where the characters are right.
        QCOMPARE(box.box.text().toString(), after);
        QCOMPARE(box.box.lineCount(), after.count(QLatin1Char('\n')) + 1);
    }

    void cutCopyAndPaste() {
        Box box("abc", 1);
        play(box.box, "{S-Right}{C-x}");
        QCOMPARE(box.box.toPlainText(), QString("ac"));
        QCOMPARE(QApplication::clipboard()->text(), QString("b"));
        // The cut left the cursor between "a" and "c". End moves it behind the "c", which makes
        // the paste give "acb" and not "abc".
        play(box.box, "{End}{C-v}");
        QCOMPARE(box.box.toPlainText(), QString("acb"));
        // End drops the selection made by Ctrl+A. Without it the paste would replace the text with
        // itself and leave "acb".
        play(box.box, "{C-a}{C-c}{End}{C-v}");
        QCOMPARE(box.box.toPlainText(), QString("acbacb"));
        QCOMPARE(QApplication::clipboard()->text(), QString("acb"));
        // Nothing selected: copying and cutting leave the clipboard and the text.
        play(box.box, "{C-c}{C-x}");
        QCOMPARE(QApplication::clipboard()->text(), QString("acb"));
        QCOMPARE(box.box.toPlainText(), QString("acbacb"));
    }

    void aPasteOfSeveralLinesBecomesSeveralLines_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("CR LF") << "x\r\ny\r\nz";
        QTest::newRow("LF") << "x\ny\nz";
        QTest::newRow("CR") << "x\ry\rz";
        // The Unicode separators U+2029 and U+2028 must become line breaks too. Starting from a
        // QString makes the whole sum a QString, as the column requires.
        QTest::newRow("paragraph separators") << QString("x") + QChar(QChar::ParagraphSeparator) +
                                                     "y" + QChar(QChar::LineSeparator) + "z";
    }
    void aPasteOfSeveralLinesBecomesSeveralLines() {
        QFETCH(QString, pasted);
        Box box("ab\ncd", 1);
        QApplication::clipboard()->setText(pasted);
        play(box.box, "{C-v}");
        QCOMPARE(box.box.toPlainText(), QString("ax\ny\nzb\ncd"));
        QCOMPARE(box.box.lineCount(), 4);
        QCOMPARE(box.box.lineText(2), QString("zb"));
        QCOMPARE(box.box.cursorPosition(), 6);
        QCOMPARE(box.box.cursorLine(), 2);
        // One undo step, back to the text and the cursor before.
        play(box.box, "{C-z}");
        QCOMPARE(box.box.toPlainText(), QString("ab\ncd"));
        QCOMPARE(box.box.lineCount(), 2);
        QCOMPARE(box.box.cursorPosition(), 1);
        play(box.box, "{S-C-z}");
        QCOMPARE(box.box.toPlainText(), QString("ax\ny\nzb\ncd"));
    }

    void modifiedFollowsTheEditsAndTheirUndo() {
        Box box("ab", 2);
        QVERIFY(!box.box.isModified());
        play(box.box, "c");
        QVERIFY(box.box.isModified());
        // Undo back to the unmodified state clears the flag by itself, so the flag depends on the
        // place in the history and not on whether an edit was made.
        play(box.box, "{C-z}");
        QVERIFY(!box.box.isModified());
        QVERIFY(!box.box.isUndoAvailable());
        play(box.box, "{S-C-z}");
        QVERIFY(box.box.isModified());
        // Saved: undoing now leaves the saved text, which is a change.
        box.box.setModified(false);
        QVERIFY(!box.box.isModified());
        play(box.box, "d");
        QCOMPARE(box.box.toPlainText(), QString("abcd"));
        play(box.box, "{C-z}");
        QVERIFY(!box.box.isModified());
        play(box.box, "{C-z}");
        QVERIFY(box.box.isModified());
        QCOMPARE(box.box.toPlainText(), QString("ab"));
        // A new text is unmodified and has nothing to undo.
        box.box.setPlainText("new");
        QVERIFY(!box.box.isModified());
        play(box.box, "{C-z}");
        QCOMPARE(box.box.toPlainText(), QString("new"));
    }

    void theMousePlacesTheCursorAndSelects() {
        Box box("first line\nsecond\nthird line here");
        // Far right of the second line: its end.
        QTest::mouseClick(box.box.viewport(), Qt::LeftButton, {}, box.pointOnLine(1, 280));
        // "first line" has 10 characters and its break takes position 10, so "second" runs from 11
        // to 17 and the third line starts at 18.
        QCOMPARE(box.box.cursorPosition(), 17);
        QVERIFY(!box.box.hasSelection());
        // Left of the third line: its start.
        QTest::mouseClick(box.box.viewport(), Qt::LeftButton, {}, box.pointOnLine(2, 1));
        QCOMPARE(box.box.cursorPosition(), 18);
        // Shift+click selects from there.
        QTest::mouseClick(box.box.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          box.pointOnLine(0, 1));
        // The anchor stays at 18, where the click before put it, and the cursor goes to 0. The
        // selection is backwards, but start and end are reported in text order.
        QCOMPARE(box.box.selectionStart(), 0);
        QCOMPARE(box.box.selectionEnd(), 18);
        // Below the last line: the end.
        QTest::mouseClick(box.box.viewport(), Qt::LeftButton, {}, box.pointOnLine(8, 280));
        QCOMPARE(box.box.cursorPosition(), box.box.characterCount());
        // A drag from the first line's start to the second's end.
        QTest::mousePress(box.box.viewport(), Qt::LeftButton, {}, box.pointOnLine(0, 1));
        // The move event is built by hand because it has to say that the left button is held. The
        // button that caused it is NoButton, as for any move, while the set of pressed buttons
        // contains the left one.
        QMouseEvent move(QEvent::MouseMove, box.pointOnLine(1, 280),
                         box.box.viewport()->mapToGlobal(box.pointOnLine(1, 280)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.box.viewport(), &move);
        QTest::mouseRelease(box.box.viewport(), Qt::LeftButton, {}, box.pointOnLine(1, 280));
        QCOMPARE(box.box.anchorPosition(), 0);
        QCOMPARE(box.box.cursorPosition(), 17);
        QCOMPARE(box.box.selectedText(), QString("first line\nsecond"));
        // A double click selects a word.
        QTest::mouseDClick(box.box.viewport(), Qt::LeftButton, {}, box.pointOnLine(2, 3));
        QCOMPARE(box.box.selectedText(), QString("third"));
    }

    void theCursorIsScrolledIntoView() {
        QStringList lines;
        for (int i = 0; i < 1000; ++i)
            lines << QString("line %1").arg(i);
        // A last line far wider than the box, at index 1000, makes the jump to the end scroll in
        // both directions.
        lines << QString(400, QLatin1Char('w'));
        Box box(lines.join('\n'));
        QCOMPARE(box.box.verticalScrollBar()->value(), 0);
        // The whole cursor rectangle must lie in the viewport; a partly shown cursor doesn't
        // count.
        const auto cursorShown = [&] {
            return box.box.viewport()->rect().contains(box.box.cursorRect());
        };
        play(box.box, "{C-End}");
        QCOMPARE(box.box.cursorLine(), 1000);
        QVERIFY(box.box.verticalScrollBar()->value() > 900);
        QVERIFY(box.box.horizontalScrollBar()->value() > 0);
        QVERIFY(cursorShown());
        play(box.box, "{Home}");
        QCOMPARE(box.box.horizontalScrollBar()->value(), 0);
        QVERIFY(cursorShown());
        play(box.box, "{C-Home}");
        QCOMPARE(box.box.verticalScrollBar()->value(), 0);
        QVERIFY(cursorShown());
        // A page down moves the cursor a page and keeps it shown.
        play(box.box, "{PgDn}");
        QVERIFY(box.box.cursorLine() > 1);
        QVERIFY(box.box.verticalScrollBar()->value() > 0);
        QVERIFY(cursorShown());
        const qsizetype paged = box.box.cursorLine();
        play(box.box, "{PgUp}");
        QVERIFY(box.box.cursorLine() < paged);
        QVERIFY(cursorShown());
        // Selecting a far position shows it, as the search does with its hit.
        box.box.setSelection(lines.join('\n').indexOf("line 500"),
                             lines.join('\n').indexOf("line 501") - 1);
        QCOMPARE(box.box.cursorLine(), 500);
        QVERIFY(cursorShown());
    }

    // The text store alone, on edits that cross its gap and line starts.
    void theLineStoreKeepsItsLinesOverEdits() {
        // A store with no characters still has one line, the empty one. Splitting an empty QString
        // gives one empty part too, so the model below agrees when everything is deleted.
        LineStore store;
        QCOMPARE(store.lineCount(), 1);
        QCOMPARE(store.size(), 0);
        QString model = "one\ntwo\nthree\n";
        store.assign(model);
        // Compares the store with a plain QString that went through the same edits. Every line
        // start is worked out afresh from the line lengths, plus one for each break, and must map
        // back to its line. The text ends in a break, so the last line is empty.
        const auto check = [&] {
            QCOMPARE(store.contiguous().toString(), model);
            const QStringList lines = model.split('\n');
            QCOMPARE(store.lineCount(), lines.size());
            qsizetype start = 0;
            for (qsizetype line = 0; line < lines.size(); ++line) {
                QCOMPARE(store.lineStart(line), start);
                QCOMPARE(store.line(line), lines[line]);
                QCOMPARE(store.lineOf(start), line);
                start += lines[line].size() + 1;
            }
        };
        check();
        const auto replace = [&](qsizetype from, qsizetype length, const QString& with) {
            store.replace(from, length, with);
            model.replace(from, length, with);
            check();
        };
        replace(4, 0, "2\n");            // a new line in the middle
        replace(0, 0, "zero\n");         // before everything, far from the last edit
        replace(model.size(), 0, "end"); // at the end
        // The text is now "zero\none\n2\ntwo\nthree\nend". Positions 3 to 10 hold "o\none\n2\n",
        // and without them it reads "zertwo\nthree\nend".
        replace(3, 8, "");               // over two line breaks
        // Takes out "rtw" and leaves "zex\ny\nzo\nthree\nend", so the starts of all later lines
        // have to move.
        replace(2, 3, "x\ny\nz");        // a break replaced by three
        replace(0, model.size(), "");    // everything
        replace(0, 0, QString(10000, QLatin1Char('a')) + "\n" + QString(10000, QLatin1Char('b')));
        // One "a" in the middle of a line of 10000 becomes a break. The length stays the same, but
        // the line is split and the one after it gets a new index.
        replace(5000, 1, "\n"); // in a line larger than the room left
        QCOMPARE(store.text(4999, 3), QString("a\na"));
        QCOMPARE(store.at(5000), QChar('\n'));
    }
};

ILVEA_WINDOW_TEST_MAIN(MemoryBoxTest)
#include "form2_memory_box_test.moc"
