// The window icon is the icon theme's icon of the program's name, and the same
// figure built in where no theme has it.

#include "support/temp_data_dir.h"
#include "window_test_main.h"
#include "windows/program_icon.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

using ilvea::kIconName;
using ilvea::programIcon;
using ilvea::test::TempDataDir;

namespace {

// An icon theme in `root` whose only icon is the program's, one colour all over.
void writeTheme(const QString& root, QColor colour) {
    QVERIFY(QDir().mkpath(root + "/test-theme/48x48/apps"));
    QFile index(root + "/test-theme/index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=test-theme\nDirectories=48x48/apps\n\n"
                "[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(root + "/test-theme/48x48/apps/" + QLatin1String(kIconName) + ".png"));
}

QRgb middleOf(const QIcon& icon) {
    const QImage image = icon.pixmap(48, 48).toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    void theThemesIconWhereThemeHasIt() {
        TempDataDir dir;
        const QString root = QString::fromStdString(dir.file("icons").string());
        writeTheme(root, QColor(250, 0, 250));
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName("test-theme");
        const QIcon icon = programIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(QColor(middleOf(icon)), QColor(250, 0, 250));
    }

    void theBuiltInFigureWhereNoThemeHasIt() {
        TempDataDir dir;
        const QString root = QString::fromStdString(dir.file("icons").string());
        QVERIFY(QDir().mkpath(root));
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName("no-such-theme");
        const QIcon icon = programIcon();
        QVERIFY(!icon.isNull());
        const QImage builtIn(":/ilvea/icon/48.png");
        QVERIFY(!builtIn.isNull());
        QCOMPARE(icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32),
                 QPixmap::fromImage(builtIn).toImage().convertToFormat(QImage::Format_ARGB32));
        // Every size the desktop asks for.
        for (int size : {16, 32, 64, 256})
            QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
    }
};

ILVEA_WINDOW_TEST_MAIN(ProgramIconTest)
#include "program_icon_test.moc"
