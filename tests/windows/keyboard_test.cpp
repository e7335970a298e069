// Everything the mouse does can be done from the keyboard: access keys, F1 and
// F10, Tab round the boxes, Space and Enter on the picture and the strip, Esc
// on a side window, and names for screen readers.

#include "form1_fixture.h"
#include "window_test_main.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/memory_editor_box.h"
#include "windows/restart_on_change_timer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>

using namespace ilvea;
using namespace ilvea::test;

namespace {

void writePicture(const TempDataDir& dir, const std::string& name, QColor colour) {
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(QString::fromStdString(dir.file(name).string()), "JPG"));
}

// The access key of a caption: the letter after its '&'.
QChar accessKey(const QString& caption) {
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
}

void expectDistinctAccessKeys(const QList<QAction*>& actions) {
    QSet<QChar> keys;
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        const QChar key = accessKey(action->text());
        QVERIFY2(!key.isNull(), qPrintable(action->text()));
        QVERIFY2(!keys.contains(key), qPrintable(action->text()));
        keys.insert(key);
    }
}

// What a screen reader hears as a menu item's name.
QString accessibleNameOf(QWidget* menu, QAction* action) {
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; box && i < box->childCount(); ++i) {
        QAccessibleInterface* child = box->child(i);
        if (child && child->object() == action)
            return child->text(QAccessible::Name);
    }
    return {};
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void everyMenuItemHasItsOwnAccessKeyAndKeepsItsCaptionAsName() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        expectDistinctAccessKeys(form.menuBar()->actions());
        expectDistinctAccessKeys(form.MenuItem2->actions());
        expectDistinctAccessKeys(form.Form2->menuBar()->actions());

        const std::vector<std::pair<QAction*, QString>> main = {{form.MenuItem4, "Memory"},
                                                                {form.MenuItem6, "Speech"},
                                                                {form.MenuItem3, "Random Messages"},
                                                                {form.MenuItem5, "About"},
                                                                {form.MenuItem1, "Exit"}};
        for (const auto& [action, caption] : main)
            QCOMPARE(accessibleNameOf(form.MenuItem2, action), caption);
        QCOMPARE(accessibleNameOf(form.menuBar(), form.MenuItem2->menuAction()), QString("System"));
        QCOMPARE(accessibleNameOf(form.Form2->menuBar(), form.Form2->MenuItem1), QString("Sort"));
        QCOMPARE(accessibleNameOf(form.Form2->menuBar(), form.Form2->MenuItem2),
                 QString("Save and Exit"));
    }

    void everyControlHasAnAccessibleName() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        const std::vector<std::pair<QWidget*, QString>> controls = {
            {form.Memo1, "Messages"},      {form.Memo2, "Your message"},
            {form.Image1, "Picture"},      {form.Panel7, "Debug strip"},
            {form.Form2->Memo1, "Memory"}, {form.Form2->Memo2, "Search"},
            {form.Form3->Memo1, "Help"},   {form.Form4->Memo1, "Debug trace"}};
        for (const auto& [widget, name] : controls) {
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(control != nullptr);
            QCOMPARE(control->text(QAccessible::Name), name);
        }
        // The search box also says what it is when it is empty.
        QCOMPARE(form.Form2->Memo2->placeholderText(), QString("Search"));
    }

    void altAndF10OpenTheMenuAndF1ShowsAbout() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        QTest::keyClick(form.Memo2, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(form.MenuItem2->isVisible());
        QTest::keyClick(form.MenuItem2, Qt::Key_Escape);
        QTRY_VERIFY(!form.MenuItem2->isVisible());
        QVERIFY(makeActive(form));

        QTest::keyClick(form.Memo2, Qt::Key_F10);
        QTRY_VERIFY(form.MenuItem2->isVisible());
        // The access key inside the open menu runs the command: "Speech" off.
        QVERIFY(form.MenuItem6->isChecked());
        QTest::keyClick(form.MenuItem2, Qt::Key_S);
        QTRY_VERIFY(!form.MenuItem6->isChecked());
        QTRY_VERIFY(!form.MenuItem2->isVisible());
        QVERIFY(makeActive(form));

        form.Timer4->setEnabled(true);
        QTest::keyClick(form.Memo2, Qt::Key_F1);
        QTRY_VERIFY(form.Form3->isVisible());
        // As "About" from the menu: the hourly save is off.
        QVERIFY(!form.Timer4->enabled());
    }

    void tabGoesRoundTheMainWindowWithoutTyping() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        form.Memo2->setFocus();
        QTRY_VERIFY(form.Memo2->hasFocus());
        const QString before = form.Memo2->toPlainText();
        const std::vector<QWidget*> round = {form.Image1, form.Panel7, form.Memo1, form.Memo2};
        for (QWidget* next : round) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(form.Memo2, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        QCOMPARE(form.Memo2->toPlainText(), before);
        QVERIFY(!form.Memo1->toPlainText().contains(QLatin1Char('\t')));
        // Tab is not typing: it arms no timer.
        QVERIFY(!form.Timer4->enabled());
    }

    void spaceAndEnterPressThePictureAndTheStrip_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }

    void spaceAndEnterPressThePictureAndTheStrip() {
        QFETCH(int, key);
        Form1Fixture fixture;
        for (int n = 1; n <= 24; ++n)
            writePicture(fixture.dir, "ilvea" + std::to_string(n) + ".jpg", Qt::green);
        fixture.start();
        TForm1& form = fixture.form();
        QCOMPARE(form.Image1->pixmap().size(), QSize(211, 302));
        form.Image1->setFocus();
        QTest::keyClick(form.Image1, Qt::Key(key));
        QCOMPARE(form.Image1->pixmap().size(), QSize(30, 10));

        form.MenuItem3->setChecked(true);
        QVERIFY(makeActive(form));
        form.Panel7->setFocus();
        QTest::keyClick(form.Panel7, Qt::Key(key));
        QTRY_VERIFY(form.Form4->isVisible());
        QVERIFY(!form.MenuItem3->isChecked());
    }

    // Screen readers see the picture and the strip as buttons they can press.
    void thePictureAndTheStripAreButtonsToScreenReaders() {
        Form1Fixture fixture;
        for (int n = 1; n <= 24; ++n)
            writePicture(fixture.dir, "ilvea" + std::to_string(n) + ".jpg", Qt::green);
        fixture.start();
        TForm1& form = fixture.form();
        for (QWidget* widget :
             {static_cast<QWidget*>(form.Image1), static_cast<QWidget*>(form.Panel7)}) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(button != nullptr);
            QCOMPARE(button->role(), QAccessible::Button);
            QVERIFY(button->actionInterface() != nullptr);
            QCOMPARE(button->actionInterface()->actionNames(),
                     QStringList{QAccessibleActionInterface::pressAction()});
            QCOMPARE(button->text(QAccessible::Name), widget->accessibleName());
        }
        QAccessible::queryAccessibleInterface(form.Image1)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(form.Image1->pixmap().size(), QSize(30, 10));
        form.MenuItem3->setChecked(true);
        QAccessible::queryAccessibleInterface(form.Panel7)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(form.Form4->isVisible());
        QVERIFY(!form.MenuItem3->isChecked());
    }

    void otherKeysOnThePictureDoNothing() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        form.Image1->setFocus();
        QTest::keyClick(form.Image1, Qt::Key_A);
        QTest::keyClick(form.Image1, Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(form.Panel7, Qt::Key_A);
        QVERIFY(reportedErrors().size() == 1); // only the missing start-up picture
        QVERIFY(!form.Form4->isVisible());
    }

    void escapeHidesEachSideWindow() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        for (QWidget* window : form.sideWindows()) {
            QVERIFY(makeActive(*window));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                            Qt::Key_Escape);
            QTRY_VERIFY(!window->isVisible());
            QVERIFY(makeActive(form));
        }
        // Esc in the main window closes nothing.
        QTest::keyClick(form.Memo2, Qt::Key_Escape);
        QVERIFY(form.isVisible());
    }

    void ctrlFGoesToTheSearchBoxAndTabBetweenTheEditorsBoxes() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        TForm2& editor = *form.Form2;
        QVERIFY(makeActive(editor));
        QTRY_VERIFY(editor.Memo1->hasFocus());
        QTest::keyClick(editor.Memo1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(editor.Memo2->hasFocus());
        QTest::keyClick(editor.Memo2, Qt::Key_Tab);
        QVERIFY(editor.Memo1->hasFocus());
        QCOMPARE(editor.Memo2->toPlainText(), QString());
    }
};

ILVEA_WINDOW_TEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
