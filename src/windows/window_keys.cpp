#include "windows/window_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace ilvea {

void closeOnEscape(QWidget& window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, [&window] { window.close(); });
}

} // namespace ilvea
