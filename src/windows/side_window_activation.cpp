#include "windows/side_window_activation.h"

#include "windows/error_report.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

namespace ilvea {

SideWindowActivation::SideWindowActivation(QWidget& window, std::function<void()> onActivate)
    : QObject(&window), window_(window), onActivate_(std::move(onActivate)) {
    window_.installEventFilter(this);
}

bool SideWindowActivation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show && !event->spontaneous())
            shownSinceActive_ = true;
        else if (event->type() == QEvent::ActivationChange && activationCounts())
            QMetaObject::invokeMethod(
                this, [this] { runReportingErrors(onActivate_); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool SideWindowActivation::activationCounts() {
    if (!window_.isActiveWindow()) {
        const QWidget* now = QApplication::activeWindow();
        cameFromProgramWindow_ = now != nullptr && now->windowType() == Qt::Window;
        return false;
    }
    const bool activate = std::exchange(shownSinceActive_, false) || cameFromProgramWindow_;
    cameFromProgramWindow_ = false;
    return activate;
}

} // namespace ilvea
