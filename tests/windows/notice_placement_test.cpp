// A notice never covers the input box: beside the main window where the
// screen has room, else over another part of the window.

#include "window_test_main.h"
#include "windows/notice_placement.h"

#include <QRect>

using ilvea::noticePosition;

namespace {

// The main window as laid out at 96 dpi, its frame included, and its input box.
const QRect kWindow(315, 126, 619, 362);
const QRect kInputBox(473, 331, 450, 147);
const QSize kNotice(300, 110);

} // namespace

class NoticePlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placedClearOfTheInputBox_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("inputBox");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("offTheWindow");
        QTest::newRow("room below the window")
            << kWindow << kInputBox << QRect(0, 0, 1024, 768) << true;
        QTest::newRow("room only above")
            << kWindow.translated(0, 250) << kInputBox.translated(0, 250) << QRect(0, 0, 1024, 768)
            << true;
        QTest::newRow("room only at the side")
            << QRect(10, 0, 619, 600) << QRect(168, 200, 450, 390) << QRect(0, 0, 1024, 600)
            << true;
        // 200 % on 1280 x 800: the window fills the screen's 640 x 400.
        QTest::newRow("a window as big as the screen")
            << QRect(0, 0, 626, 400) << QRect(158, 205, 460, 187) << QRect(0, 0, 640, 400) << false;
        QTest::newRow("a screen with a panel on top")
            << QRect(0, 30, 640, 370) << QRect(160, 230, 470, 160) << QRect(0, 30, 640, 370)
            << false;
    }

    void placedClearOfTheInputBox() {
        QFETCH(QRect, window);
        QFETCH(QRect, inputBox);
        QFETCH(QRect, screen);
        QFETCH(bool, offTheWindow);
        const QRect notice(noticePosition(kNotice, window, inputBox, screen), kNotice);
        QVERIFY2(screen.contains(notice),
                 qPrintable(QString("%1,%2").arg(notice.x()).arg(notice.y())));
        QVERIFY(!notice.intersects(inputBox));
        QCOMPARE(!notice.intersects(window), offTheWindow);
    }

    void noPlaceIsClearOnATinyScreen() {
        // The input box takes nearly the whole screen: the notice covers as
        // little of it as it can, and stays on the screen.
        const QRect screen(0, 0, 320, 200);
        const QRect inputBox(10, 60, 300, 130);
        const QRect notice(noticePosition(kNotice, screen, inputBox, screen), kNotice);
        QVERIFY(screen.contains(notice));
        // At the top of the screen, over the box's first 50 rows only.
        QCOMPARE(notice.intersected(inputBox).height(), 50);
    }
};

ILVEA_WINDOW_TEST_MAIN(NoticePlacementTest)
#include "notice_placement_test.moc"
