// The main window's laid-out place is kept on the screen when the screen is
// too small for it: run at 200 % on a 1280 x 800 screen (640 x 400 to Qt).

#include "form1_fixture.h"
#include "window_test_main.h"
#include "windows/screen_fit.h"

#include <QMenuBar>
#include <QScreen>

using namespace ilvea;
using namespace ilvea::test;

class Form1ScreenTest : public QObject {
    Q_OBJECT

private slots:
    void keptOnScreenMovesOnlyAsFarAsNeeded_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1024, 768);
        QTest::newRow("fits") << QRect(315, 126, 619, 360) << QPoint(315, 126);
        QTest::newRow("off to the right") << QRect(600, 126, 619, 360) << QPoint(405, 126);
        QTest::newRow("off the bottom") << QRect(315, 600, 619, 360) << QPoint(315, 408);
        QTest::newRow("off both") << QRect(900, 700, 619, 360) << QPoint(405, 408);
        QTest::newRow("off the top left") << QRect(-50, -20, 619, 360) << QPoint(0, 0);
        QTest::newRow("larger than the screen") << QRect(315, 126, 1300, 900) << QPoint(0, 0);
    }

    void keptOnScreenMovesOnlyAsFarAsNeeded() {
        QFETCH(QRect, frame);
        QFETCH(QPoint, place);
        QCOMPARE(keptOnScreen(frame, QRect(0, 0, 1024, 768)), place);
        // On a screen that does not start at 0, 0 (a panel on top, a second screen).
        QCOMPARE(keptOnScreen(frame.translated(1024, 30), QRect(1024, 30, 1024, 768)),
                 place + QPoint(1024, 30));
    }

    void theMainWindowStaysOnAScreenAtTwiceTheScale() {
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        const QRect screen = form.screen()->availableGeometry();
        QCOMPARE(form.screen()->geometry().size(), QSize(640, 400));
        QCOMPARE(form.screen()->devicePixelRatio(), 2.0);
        // The client area keeps its laid-out size; only its place moves.
        QCOMPARE(form.centralWidget()->size(), QSize(617, 312));
        QVERIFY2(screen.contains(form.frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(form.frameGeometry().x())
                                .arg(form.frameGeometry().y())
                                .arg(form.frameGeometry().width())
                                .arg(form.frameGeometry().height())));
        // Moved no further than needed: the right edge touches the screen's.
        QCOMPARE(form.frameGeometry().right(), screen.right());
    }
};

ILVEA_WINDOW_TEST_MAIN(Form1ScreenTest)
#include "form1_screen_test.moc"
