#include "windows/side_window_activation.h"

#include <QApplication>
#include <QWidget>
#include <utility>

namespace ilvea {

bool SideWindowActivation::activationChanged(const QWidget& window) {
    if (!window.isActiveWindow()) {
        const QWidget* now = QApplication::activeWindow();
        cameFromProgramWindow_ = now != nullptr && now->windowType() == Qt::Window;
        return false;
    }
    const bool activate = std::exchange(shownSinceActive_, false) || cameFromProgramWindow_;
    cameFromProgramWindow_ = false;
    return activate;
}

} // namespace ilvea
