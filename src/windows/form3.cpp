#include "windows/form3.h"

#include "knowledge/data_files.h"
#include "knowledge/record_list.h"
#include "windows/error_report.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <string>

namespace ilvea {

TForm3::TForm3() : Memo1(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Information"));
    move(345, 182);
    resize(386, 278);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Help"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(13);
    font.setBold(true);
    Memo1->setFont(font);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(palette);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

void TForm3::FormActivate() {
    RecordList help;
    help.loadFromFile(dataFile(kHelpFile));
    std::string text;
    for (std::size_t i = 0; i < help.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += help[i];
    }
    Memo1->setPlainText(QString::fromStdString(text));
}

void TForm3::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Run from the event loop rather than inside the activation change, so an
    // error report's dialog does not open while the activation is delivered.
    if (event->type() == QEvent::ActivationChange && activation_.activationChanged(*this))
        QMetaObject::invokeMethod(
            this, [this] { runReportingErrors([this] { FormActivate(); }); }, Qt::QueuedConnection);
}

void TForm3::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activation_.shown(*event);
}

} // namespace ilvea
