#include "windows/text_box_style.h"

#include <QFont>

namespace ilvea {

void styleTextBox(QPlainTextEdit& box, const TextBoxStyle& style) {
    styleTextFont(box, style);
    box.setLineWrapMode(style.wrap);
    box.setVerticalScrollBarPolicy(style.verticalScrollBar);
    box.setTabChangesFocus(true);
}

void styleTextFont(QWidget& box, const TextBoxStyle& style) {
    if (style.fontPixelSize > 0) {
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(style.fontPixelSize);
        if (style.bold)
            font.setBold(true);
        box.setFont(font);
    }
}

} // namespace ilvea
