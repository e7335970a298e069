#include "windows/error_report.h"

#include "windows/notice_placement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <algorithm>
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

// Puts the notice where it covers nothing of the kept-clear widget.
void placeNotice(QWidget& notice) {
    QWidget* clear = keptClear();
    if (!clear || !clear->isVisible())
        return;
    QWidget& window = *clear->window();
    // The notice's frame is not known before it is shown: take the window's,
    // and at least a title bar when the window manager has not told it yet.
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    const int titleBar = std::max(inside.top() - frame.top(),
                                  window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    notice.adjustSize();
    const QSize size = notice.size() + QSize(frame.width() - inside.width(),
                                             titleBar + frame.bottom() - inside.bottom());
    const QRect box(clear->mapToGlobal(QPoint(0, 0)), clear->size());
    notice.move(noticePosition(size, frame, box, window.screen()->availableGeometry()));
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
            placeNotice(*box);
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
