// Every text box is drawn in the desktop's text colour on its base colour, so
// it stays readable under a light and a dark palette alike. Measured on the
// pixels drawn, not on the palette the box claims.

#include "form1_fixture.h"
#include "window_test_main.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/memory_editor_box.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <cmath>

using namespace ilvea;
using namespace ilvea::test;

namespace {

double luminance(QRgb rgb) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast between the background (the colour most pixels have) and the
// pixel that stands out most from it: a glyph's solid middle.
double drawnContrast(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(background, it.key()));
    return best;
}

// A dark scheme like the ones desktops ship: light text on dark grey.
QPalette darkPalette() {
    QPalette dark;
    const QColor window(0x3d, 0x3d, 0x3d);
    const QColor base(0x2b, 0x2b, 0x2b);
    const QColor text(0xe6, 0xe6, 0xe6);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return dark;
}

const QString kSample = QStringLiteral("\u2588\u2588\u2588\u2588 MMMM WWWW");

} // namespace

class PaletteContrastTest : public QObject {
    Q_OBJECT

private slots:
    void everyBoxIsReadable_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void everyBoxIsReadable() {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        Form1Fixture fixture;
        fixture.start();
        TForm1& form = fixture.form();
        for (QWidget* window : form.sideWindows()) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        QCoreApplication::processEvents();

        struct Box {
            const char* name;
            QWidget* viewport;
            std::function<void()> fill;
        };
        const std::vector<Box> boxes = {
            {"message box", form.Memo1->viewport(), [&] { form.Memo1->setPlainText(kSample); }},
            {"input box", form.Memo2->viewport(), [&] { form.Memo2->setPlainText(kSample); }},
            {"memory box", form.Form2->Memo1->viewport(),
             [&] { form.Form2->Memo1->setPlainText(kSample); }},
            {"search box", form.Form2->Memo2->viewport(),
             [&] { form.Form2->Memo2->setPlainText(kSample); }},
            {"help box", form.Form3->Memo1->viewport(),
             [&] { form.Form3->Memo1->setPlainText(kSample); }},
            {"trace box", form.Form4->Memo1->viewport(),
             [&] { form.Form4->Memo1->setPlainText(kSample); }},
        };
        const QPalette& expected = QApplication::palette();
        for (const Box& box : boxes) {
            box.fill();
            const QImage drawn = box.viewport->grab().toImage();
            const double ratio = drawnContrast(drawn);
            QVERIFY2(
                ratio >= 4.5,
                qPrintable(
                    QStringLiteral("%1: contrast %2").arg(QLatin1String(box.name)).arg(ratio)));
            // The background is the palette's base, not a colour of its own.
            const QRgb corner = drawn.pixel(drawn.width() - 2, drawn.height() - 2);
            QCOMPARE(QColor(corner).name(), expected.color(QPalette::Base).name());
        }
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

ILVEA_WINDOW_TEST_MAIN(PaletteContrastTest)
#include "palette_contrast_test.moc"
