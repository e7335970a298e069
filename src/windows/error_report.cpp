#include "windows/error_report.h"

#include "windows/notice_placement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <exception>

namespace ilvea {
namespace {

void showMessageBox(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ilvea"), text);
}

ErrorReporter& currentReporter() {
    static ErrorReporter reporter = showMessageBox;
    return reporter;
}

QPointer<QWidget>& keptClear() {
    static QPointer<QWidget> widget;
    return widget;
}

void showNotice(const QString& text) {
    // Queued: the main window is shown and active first, and keeps the keyboard.
    QMetaObject::invokeMethod(
        qApp,
        [text] {
            auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Ilvea"), text,
                                        QMessageBox::Ok);
            box->setWindowModality(Qt::NonModal);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setAttribute(Qt::WA_ShowWithoutActivating);
            box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
            if (QWidget* clear = keptClear())
                showNoticeClearOf(*box, *clear);
            else
                box->show();
        },
        Qt::QueuedConnection);
}

ErrorReporter& currentNoticeReporter() {
    static ErrorReporter reporter = showNotice;
    return reporter;
}

} // namespace

void setNoticeReporter(ErrorReporter reporter) {
    currentNoticeReporter() = reporter ? std::move(reporter) : ErrorReporter(showNotice);
}

void setNoticeKeepsClearOf(QWidget* widget) {
    keptClear() = widget;
}

void reportNotice(const QString& text) {
    currentNoticeReporter()(text);
}

void setErrorReporter(ErrorReporter reporter) {
    currentReporter() = reporter ? std::move(reporter) : ErrorReporter(showMessageBox);
}

void reportError(const QString& text) {
    currentReporter()(text);
}

void reportCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        reportError(QString::fromStdString(error.what()));
    } catch (...) {
        reportError(QStringLiteral("An unknown error occurred."));
    }
}

} // namespace ilvea
