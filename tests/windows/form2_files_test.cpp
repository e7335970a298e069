// The memory editor and memory.txt: loading at activation, "Save and Exit",
// "Sort", the close button, and failing file operations.

#include "knowledge/record_list.h"
#include "support/temp_data_dir.h"
#include "window_test_main.h"
#include "windows/form2.h"
#include "windows/memory_editor_box.h"
#include "windows/memory_editor_sort.h"
#include "windows/memory_editor_text.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using ilvea::TForm2;
using ilvea::test::makeActive;
using ilvea::test::reportedErrors;
using ilvea::test::TempDataDir;

namespace {

// An editor on a memory file, and a window standing in for the main window.
struct Editor {
    explicit Editor(std::string_view memory) {
        reportedErrors().clear();
        dir.write("memory.txt", memory);
        other.setWindowTitle("main window");
    }
    ~Editor() { reportedErrors().clear(); }

    QByteArray file() const { return QByteArray::fromStdString(dir.read("memory.txt")); }
    QString box() const { return form.Memo1->toPlainText(); }
    bool activate() { return makeActive(form); }
    bool awayAndBack() { return makeActive(other) && makeActive(form); }
    void typeAtEnd(const QString& text) {
        form.Memo1->moveCursorToEnd();
        QTest::keyClicks(form.Memo1, text);
    }
    void run(QAction* command) {
        command->trigger();
        QCoreApplication::processEvents();
    }
    // memory.txt becomes something no save can replace, even as root.
    void blockMemoryFile() const {
        std::filesystem::remove(dir.file("memory.txt"));
        std::filesystem::create_directory(dir.file("memory.txt"));
    }

    TempDataDir dir;
    QWidget other;
    TForm2 form;
};

// Answers the next question the program asks with the button of that caption,
// and keeps the question's buttons.
struct Answerer {
    explicit Answerer(const QString& answer) {
        QTimer::singleShot(0, [this, answer] { press(answer); });
    }
    void press(const QString& answer) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this, answer] { press(answer); });
            return;
        }
        asked = true;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                return button->click();
    }
    bool asked = false;
    QStringList buttons;
};

} // namespace

class Form2FilesTest : public QObject {
    Q_OBJECT

private slots:
    void windowLayout() {
        TForm2 form;
        QVERIFY(!form.isVisible());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Memory Editor"));
        QCOMPARE(form.centralWidget()->size(), QSize(774, 474));
        QCOMPARE(form.pos(), QPoint(246, 154));
        QCOMPARE(form.Memo2->height(), 70);
        QCOMPARE(form.Memo1->accessibleName(), QString("Memory"));
        QCOMPARE(form.Memo2->accessibleName(), QString("Search"));
        QCOMPARE(form.Memo1->font().pixelSize(), 16);
        QCOMPARE(form.Memo1->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        // A line longer than the box does not wrap: the box scrolls sideways.
        form.Memo1->setPlainText(QString(500, QLatin1Char('x')) + "\nshort");
        QCOMPARE(form.Memo1->lineCount(), 2);
        QVERIFY(form.Memo1->horizontalScrollBar()->maximum() > 0);
        form.Memo1->clear();
        QCOMPARE(form.Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form.MenuItem1->text(), QString("&Sort"));
        QCOMPARE(form.MenuItem2->text(), QString("Save and E&xit"));
        QVERIFY(form.MenuItem1->menu() == nullptr && form.MenuItem2->menu() == nullptr);
    }

    void activationLoadsTheFileWithTheCaretAtTheEnd() {
        Editor editor("a ~ b\r\nc ~ d\r\n");
        QVERIFY(editor.activate());
        QCOMPARE(editor.box(), QString("a ~ b\nc ~ d\n"));
        QVERIFY(editor.form.Memo1->hasFocus());
        QCOMPARE(editor.form.Memo1->cursorPosition(), 12);
        QVERIFY(!editor.form.Memo1->hasSelection());
        QCOMPARE(editor.form.CURPOS, qsizetype(1));
    }

    void saveAndExitWritesTheBoxByteForByte_data() {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray same;
        QTest::newRow("final break") << QByteArray("a ~ b\r\nc ~ d\r\n") << same;
        QTest::newRow("no final break") << QByteArray("a ~ b\r\nc ~ d") << same;
        QTest::newRow("non-ASCII")
            << QByteArray("\xC3\x84pfel ~ s\xC3\xBC\xC3\x9F\r\n\xE2\x82\xAC ~ "
                          "\xD1\x8F\r\n\xF0\x9F\x98\x80")
            << same;
        QTest::newRow("no-break space kept") << QByteArray("a\xC2\xA0"
                                                           "b\r\n")
                                             << same;
        QTest::newRow("empty lines and spaces") << QByteArray("\r\n  \r\n\r\n x \r\n") << same;
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF"
                                                            "a\r\nb\r\n")
                                              << same;
        QTest::newRow("empty file") << QByteArray("") << same;
        QTest::newRow("LF breaks become CR LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone CR breaks become CR LF") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::newRow("UTF-16 becomes UTF-8") << QByteArray("\xFF\xFE"
                                                            "a\0\r\0\n\0\xE4\0",
                                                            10)
                                              << QByteArray("a\r\n\xC3\xA4");
    }
    void saveAndExitWritesTheBoxByteForByte() {
        QFETCH(QByteArray, memory);
        QFETCH(QByteArray, saved);
        Editor editor(memory.toStdString());
        QVERIFY(editor.activate());
        // Another save in between proves the editor writes, not just leaves the file.
        editor.dir.write("memory.txt", "overwritten");
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), saved.isNull() ? memory : saved);
        QVERIFY(!editor.form.isVisible());
        QVERIFY(reportedErrors().isEmpty());
    }

    void editsTypedIntoTheBoxAreSaved() {
        Editor editor("x ~ y");
        QVERIFY(editor.activate());
        // Shift+Enter is a line break like Enter, not an invisible separator.
        QTest::keyClick(editor.form.Memo1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor.form.Memo1, "caf");
        QTest::sendKeyEvent(QTest::Click, editor.form.Memo1, Qt::Key_unknown, QString(QChar(0xE9)),
                            Qt::NoModifier);
        QTest::keyClick(editor.form.Memo1, Qt::Key_Return);
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), QByteArray("x ~ y\r\ncaf\xC3\xA9\r\n"));
    }

    void sortWritesTheEntriesInOrderOnceEach_data() {
        QTest::addColumn<QByteArray>("memory");
        QTest::addColumn<QByteArray>("sorted");
        QTest::newRow("letter case: the first stays")
            << QByteArray("b ~ x\r\nA ~ y\r\na ~ y\r\n") << QByteArray("A ~ y\r\nb ~ x\r\n");
        QTest::newRow("empty lines: one, first")
            << QByteArray("b\r\n\r\na\r\n\r\n\r\n") << QByteArray("\r\na\r\nb\r\n");
        QTest::newRow("no final break") << QByteArray("b\r\na") << QByteArray("a\r\nb\r\n");
        QTest::newRow("accents are not letter case")
            << QByteArray("\xC3\xA9\r\ne\r\nE\r\n") << QByteArray("e\r\n\xC3\xA9\r\n");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF"
                                                            "b\r\na\r\n")
                                              << QByteArray("\xEF\xBB\xBF"
                                                            "a\r\nb\r\n");
        QTest::newRow("empty file") << QByteArray("") << QByteArray("");
    }
    void sortWritesTheEntriesInOrderOnceEach() {
        QFETCH(QByteArray, memory);
        QFETCH(QByteArray, sorted);
        Editor editor(memory.toStdString());
        QVERIFY(editor.activate());
        editor.form.CURPOS = 7;
        editor.run(editor.form.MenuItem1);
        QCOMPARE(editor.file(), sorted);
        // The box shows the sorted file and the window stays open.
        QByteArray shown = sorted.startsWith("\xEF\xBB\xBF") ? sorted.mid(3) : sorted;
        QCOMPARE(editor.box(), QString::fromUtf8(shown.replace("\r\n", "\n")));
        QVERIFY(editor.form.isVisible());
        QCOMPARE(editor.form.CURPOS, qsizetype(7));
        QVERIFY(reportedErrors().isEmpty());
    }

    // The editor reads memory.txt a block at a time: a line break or a
    // character cut between two blocks reads as in one piece.
    void aMemoryReadInBlocksIsTheMemoryInOnePiece_data() {
        QTest::addColumn<QByteArray>("cut");
        QTest::addColumn<int>("before");
        QTest::newRow("CR LF") << QByteArray("\r\n") << 1;
        QTest::newRow("CR LF then LF") << QByteArray("\r\n\n") << 1;
        QTest::newRow("CR then CR") << QByteArray("\r\r") << 1;
        QTest::newRow("two-byte character") << QByteArray("\xC3\xA4") << 1;
        QTest::newRow("three-byte character") << QByteArray("\xE2\x82\xAC") << 2;
        QTest::newRow("four-byte character, 1 before") << QByteArray("\xF0\x9F\x98\x80") << 1;
        QTest::newRow("four-byte character, 3 before") << QByteArray("\xF0\x9F\x98\x80") << 3;
        QTest::newRow("a broken character") << QByteArray("\xE2\x82x") << 2;
        QTest::newRow("byte-order mark inside") << QByteArray("\xEF\xBB\xBF") << 1;
    }
    void aMemoryReadInBlocksIsTheMemoryInOnePiece() {
        QFETCH(QByteArray, cut);
        QFETCH(int, before);
        const std::size_t block = ilvea::ContentHash::kBlock;
        for (const bool mark : {false, true}) {
            std::string memory = mark ? "\xEF\xBB\xBF" : "";
            while (memory.size() < block - before)
                memory += "line ~ \xC3\xA4nswer\r\n";
            memory.resize(block - before, 'x');
            memory += cut.toStdString();
            while (memory.size() < 2 * block + 100)
                memory += "more \xE2\x82\xAC\r";
            const TempDataDir dir;
            dir.write("memory.txt", memory);
            const ilvea::MemoryFile read = ilvea::readMemoryFile(dir.file("memory.txt"));
            const ilvea::MemoryText whole = ilvea::decodeMemoryFile(memory);
            QCOMPARE(read.text.text().toString(), whole.text().toString());
            QCOMPARE(read.text.byteOrderMark, mark);
            QCOMPARE(read.size, memory.size());
            QCOMPARE(read.hash, ilvea::ContentHash::of(memory));
        }
        // And in one piece, the text is the file's text with one break per line.
        const QString text =
            ilvea::decodeMemoryFile(std::string("a\r\nb\rc\nd") + cut.toStdString())
                .text()
                .toString();
        QVERIFY(text.startsWith("a\nb\nc\nd"));
        QVERIFY(!text.contains('\r'));
    }

    void aMemoryOfWholeBlocksHashesAsOnePiece() {
        const std::string memory(2 * ilvea::ContentHash::kBlock, 'a');
        const TempDataDir dir;
        dir.write("memory.txt", memory);
        const ilvea::MemoryFile read = ilvea::readMemoryFile(dir.file("memory.txt"));
        QCOMPARE(read.hash, ilvea::ContentHash::of(memory));
        QCOMPARE(read.text.length, qsizetype(memory.size()));
        // Another byte is another hash.
        QVERIFY(ilvea::ContentHash::of(memory + "a") != read.hash);
        QVERIFY(ilvea::ContentHash::of(memory.substr(1) + "b") != read.hash);
    }

    // Larger than the blocks the editor writes and hashes in: the bytes are
    // the same, and lines learnt after a save still go behind the box's text.
    void aLargeMemoryIsSavedByteForByte() {
        std::string memory = "\xEF\xBB\xBF";
        for (int i = 0; memory.size() < 3 * ilvea::ContentHash::kBlock; ++i)
            memory += "record " + std::to_string(i) + " \xC3\xA4 \xF0\x9F\x98\x80 ~ answer\r\n";
        Editor editor(memory);
        QVERIFY(editor.activate());
        editor.typeAtEnd("typed");
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), QByteArray::fromStdString(memory + "typed"));

        editor.form.show();
        QVERIFY(editor.activate());
        editor.typeAtEnd(" more");
        QVERIFY(editor.awayAndBack());
        editor.dir.write("memory.txt", memory + "typed" + "learnt ~ line\r\n");
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(),
                 QByteArray::fromStdString(memory + "typed more\r\nlearnt ~ line\r\n"));
        QVERIFY(reportedErrors().isEmpty());
    }

    void sortSavesTheBoxFirst() {
        Editor editor("b ~ x\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("a ~ z");
        editor.run(editor.form.MenuItem1);
        QCOMPARE(editor.file(), QByteArray("a ~ z\r\nb ~ x\r\n"));
        // Sorted and saved: coming back reloads the file again.
        editor.dir.write("memory.txt", "new");
        QVERIFY(editor.awayAndBack());
        QCOMPARE(editor.box(), QString("new"));
    }

    void sortFollowsTheLocaleNotTheCodePoints() {
        ilvea::RecordList entries;
        for (const char* entry : {"Zebra", "apfel", "\xC3\x84pfel", "Apfel", "zebra"})
            entries.append(entry);
        const auto sorted = ilvea::sortedWithoutDuplicates(entries, QLocale(QLocale::German));
        QCOMPARE(sorted.toVector(), (std::vector<std::string>{"apfel", "\xC3\x84pfel", "Zebra"}));
    }

    // The sort's own ways (prefixes kept beside the entries, buckets sorted on
    // threads) give what the collator gives compared entry by entry.
    void sortedOrderIsTheCollatorsOrder_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("entries");
        // Czech and Danish join letters ("ch", "aa") into one.
        for (const char* locale : {"C", "de_DE", "en_US", "sv_SE", "cs_CZ", "da_DK"})
            for (const int entries : {300, 50000})
                QTest::newRow(qPrintable(QString("%1, %2 entries").arg(locale).arg(entries)))
                    << QString(locale) << entries;
    }
    void sortedOrderIsTheCollatorsOrder() {
        QFETCH(QString, locale);
        QFETCH(int, entries);
        const QLocale byLocale = locale == "C" ? QLocale::c() : QLocale(locale);
        // Short texts of few characters: many shared prefixes, duplicates and
        // case pairs, also beyond the first eight characters and the BMP, and
        // what the collator orders unlike the characters' codes.
        const QStringList pieces = {"a",        "A",        "b",      "B",      "\u00E4", "\u00C4",
                                    "\u00E9",   " ",        "~",      "1",      "10",     "\u00DF",
                                    "\u1E9E",   "\u0130",   "\u0131", "\u03A3", "\u03C3", "\u03C2",
                                    "abcdefgh", "ABCDEFGH", "ch",     "CH",     "aa",     "-",
                                    "'",        "\t",       "e\u0301"};
        const QString deseretCapital = QString::fromUcs4(U"\U00010400");
        const QString deseretSmall = QString::fromUcs4(U"\U00010428");
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        std::mt19937 random(20261214);
        std::vector<QString> texts;
        for (int i = 0; i < entries; ++i) {
            QString text;
            const int length = static_cast<int>(random() % 7);
            for (int piece = 0; piece < length; ++piece) {
                const unsigned pick = random() % (pieces.size() + 4);
                text += pick < unsigned(pieces.size())        ? pieces[pick]
                        : pick == unsigned(pieces.size())     ? deseretCapital
                        : pick == unsigned(pieces.size()) + 1 ? deseretSmall
                        : pick == unsigned(pieces.size()) + 2 ? emoji
                                                              : QString(QChar(0));
            }
            texts.push_back(text);
        }
        std::vector<QStringView> views(texts.begin(), texts.end());

        QCollator collator(byLocale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::size_t> expected(texts.size());
        std::iota(expected.begin(), expected.end(), std::size_t{0});
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            return collator.compare(texts[a], texts[b]) < 0;
        });
        std::vector<std::size_t> kept;
        for (const std::size_t index : expected)
            if (kept.empty() || collator.compare(texts[kept.back()], texts[index]) != 0)
                kept.push_back(index);

        const std::vector<std::size_t> order = ilvea::sortedOrder(views, byLocale);
        QCOMPARE(order.size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (order[i] != kept[i])
                QFAIL(qPrintable(QString("at %1: '%2' where '%3' belongs")
                                     .arg(i)
                                     .arg(texts[order[i]], texts[kept[i]])));
    }

    void unsavedEditsSurviveAVisitToAnotherWindow() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("c ~ d");
        editor.dir.write("memory.txt", "changed on disk");
        QVERIFY(editor.awayAndBack());
        QCOMPARE(editor.box(), QString("a ~ b\nc ~ d"));
        // And they are what "Save and Exit" writes.
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), QByteArray("a ~ b\r\nc ~ d"));
    }

    // The main window appends what it learns to memory.txt while the box keeps
    // its unsaved edits: saving the box keeps those lines after its text.
    void linesLearntWhileEditsWereKeptAreSavedAfterTheBox() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("c ~ d");
        QVERIFY(editor.awayAndBack());
        editor.dir.write("memory.txt", "a ~ b\r\nlearnt ~ meanwhile\r\n");
        QVERIFY(editor.awayAndBack());
        QCOMPARE(editor.box(), QString("a ~ b\nc ~ d"));
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), QByteArray("a ~ b\r\nc ~ d\r\nlearnt ~ meanwhile\r\n"));

        // Saved once: the next save writes the box alone.
        editor.form.show();
        QVERIFY(editor.activate());
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), QByteArray("a ~ b\r\nc ~ d\r\nlearnt ~ meanwhile\r\n"));
        QVERIFY(reportedErrors().isEmpty());
    }

    void withoutEditsComingBackReloadsTheFile() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.dir.write("memory.txt", "x\r\ny");
        QVERIFY(editor.awayAndBack());
        QCOMPARE(editor.box(), QString("x\ny"));
        QCOMPARE(editor.form.Memo1->cursorPosition(), 3);
        QVERIFY(editor.form.Memo1->hasFocus());
    }

    void afterSaveAndExitTheNextShowingReloadsTheFile() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("c");
        editor.run(editor.form.MenuItem2);
        QCOMPARE(editor.file(), QByteArray("a ~ b\r\nc"));
        editor.dir.write("memory.txt", "learnt meanwhile\r\n");
        QVERIFY(editor.activate());
        QCOMPARE(editor.box(), QString("learnt meanwhile\n"));
    }

    void closingWithUnsavedEditsAsks_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("boxAfter");
        // Save is "Save and Exit"; Discard the close that saves nothing.
        QTest::newRow("Save") << "Save" << false << true << QByteArray("a ~ b\r\nunsaved")
                              << "a ~ b\nunsaved";
        QTest::newRow("Discard") << "Discard" << false << true << QByteArray("a ~ b\r\n")
                                 << "a ~ b\n";
        QTest::newRow("Cancel") << "Cancel" << false << false << QByteArray("a ~ b\r\n")
                                << "a ~ b\nunsaved";
        QTest::newRow("Esc, then Save")
            << "Save" << true << true << QByteArray("a ~ b\r\nunsaved") << "a ~ b\nunsaved";
        QTest::newRow("Esc, then Cancel")
            << "Cancel" << true << false << QByteArray("a ~ b\r\n") << "a ~ b\nunsaved";
    }
    void closingWithUnsavedEditsAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, byEscape);
        QFETCH(bool, closed);
        QFETCH(QByteArray, file);
        QFETCH(QString, boxAfter);
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("unsaved");
        Answerer answerer(answer);
        if (byEscape)
            QTest::keyClick(editor.form.Memo1, Qt::Key_Escape);
        else
            QCOMPARE(editor.form.close(), closed);
        QVERIFY(answerer.asked);
        answerer.buttons.sort();
        QCOMPARE(answerer.buttons, QStringList({"Cancel", "Discard", "Save"}));
        QCOMPARE(editor.form.isVisible(), !closed);
        QCOMPARE(editor.file(), file);
        QVERIFY(reportedErrors().isEmpty());
        // What the box shows next: the file again, or the kept edits.
        QVERIFY(editor.activate());
        QTRY_COMPARE(editor.box(), boxAfter);
    }

    void closingWithoutUnsavedEditsAsksNothing() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("x");
        // Typed and undone: nothing unsaved.
        QTest::keyClick(editor.form.Memo1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!editor.form.Memo1->isModified());
        QVERIFY(editor.form.close());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!editor.form.isVisible());
        QCOMPARE(editor.file(), QByteArray("a ~ b\r\n"));
    }

    void aFailedSaveOnClosingIsReportedAndKeepsTheWindowOpen() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("unsaved");
        editor.blockMemoryFile();
        Answerer answerer("Save");
        QVERIFY(!editor.form.close());
        QVERIFY(answerer.asked);
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors()[0].contains("memory.txt"));
        QVERIFY(editor.form.isVisible());
        QVERIFY(editor.form.Memo1->isModified());
    }

    void comingBackFromADialogOrAnotherApplicationIsNoActivation_data() {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("a dialog") << true;
        QTest::newRow("another application") << false;
    }
    void comingBackFromADialogOrAnotherApplicationIsNoActivation() {
        // The error report is such a dialog: reloading on the way back from it
        // would fail again and report again, without end.
        QFETCH(bool, dialog);
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.dir.write("memory.txt", "changed on disk");
        if (dialog) {
            QDialog other(&editor.form);
            QVERIFY(makeActive(other));
            other.hide();
            QVERIFY(editor.activate());
        } else {
            // Offscreen has no other application; this is what the widgets see.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(nullptr);
            QVERIFY(!editor.form.isActiveWindow());
            QApplication::setActiveWindow(&editor.form);
            QT_WARNING_POP
            QCoreApplication::processEvents();
            QVERIFY(editor.form.isActiveWindow());
        }
        QCOMPARE(editor.box(), QString("a ~ b\n"));
        // Another window of the program in between does count.
        QVERIFY(editor.awayAndBack());
        QCOMPARE(editor.box(), QString("changed on disk"));
    }

    void aFailedSaveIsReportedAndKeepsTheWindowAndItsText_data() {
        QTest::addColumn<bool>("sort");
        QTest::newRow("Save and Exit") << false;
        QTest::newRow("Sort") << true;
    }
    void aFailedSaveIsReportedAndKeepsTheWindowAndItsText() {
        QFETCH(bool, sort);
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        editor.typeAtEnd("c ~ d");
        editor.blockMemoryFile();
        editor.run(sort ? editor.form.MenuItem1 : editor.form.MenuItem2);
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY2(reportedErrors().front().contains(
                     QString::fromStdString(editor.dir.file("memory.txt").string())),
                 qPrintable(reportedErrors().front()));
        QVERIFY(editor.form.isVisible());
        QCOMPARE(editor.box(), QString("a ~ b\nc ~ d"));
        // Nothing left behind beside the memory.
        QCOMPARE(int(std::distance(std::filesystem::directory_iterator(editor.dir.path()), {})), 1);
        // The edits are still unsaved: coming back keeps them.
        QVERIFY(editor.awayAndBack());
        QCOMPARE(editor.box(), QString("a ~ b\nc ~ d"));
    }

    void anUnreadableMemoryIsReportedAndTheBoxKeepsItsText() {
        Editor editor("a ~ b\r\n");
        QVERIFY(editor.activate());
        std::filesystem::remove(editor.dir.file("memory.txt"));
        QVERIFY(editor.awayAndBack());
        QCOMPARE(reportedErrors().size(), 1);
        QVERIFY(reportedErrors().front().contains("memory.txt"));
        QCOMPARE(editor.box(), QString("a ~ b\n"));
    }
};

ILVEA_WINDOW_TEST_MAIN(Form2FilesTest)
#include "form2_files_test.moc"
