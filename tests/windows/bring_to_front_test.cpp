// A second start brings the main window back: out of the minimised state and
// active, without counting as an activation from one of the program's own
// windows, so nothing is read again.

#include "form1_fixture.h"
#include "window_test_main.h"
#include "windows/bring_to_front.h"

using namespace ilvea;
using namespace ilvea::test;

class BringToFrontTest : public QObject {
    Q_OBJECT

private slots:
    void minimisedWindowComesBackActiveWithoutReloading() {
        Form1Fixture chat;
        chat.start();
        reportedErrors().clear();
        TForm1& form = chat.form();
        const int records = form.conversation.NUMOFLINES;
        QWidget otherProgram;
        QVERIFY(makeActive(otherProgram));
        form.showMinimized();
        QTRY_VERIFY(form.isMinimized());
        chat.dir.write("memory.txt", "edited elsewhere ~ yes\r\n");

        bringToFront(form);

        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(!form.isMinimized());
        QVERIFY(form.isVisible());
        QCOMPARE(form.conversation.NUMOFLINES, records);
        QVERIFY(reportedErrors().isEmpty());
    }
};

ILVEA_WINDOW_TEST_MAIN(BringToFrontTest)
#include "bring_to_front_test.moc"
