#pragma once
// The look of the program's text boxes, set in one place: Segoe UI text at a
// pixel size (bold where a window asks for it) in the desktop's text colour on
// its base colour, the line wrap and the vertical scroll bar. Tab moves the
// focus on instead of typing a tab. The defaults are those of the main
// window's boxes.

#include <QPlainTextEdit>

namespace ilvea {

struct TextBoxStyle {
    // 0 keeps the desktop's font.
    int fontPixelSize = 16;
    bool bold = false;
    QPlainTextEdit::LineWrapMode wrap = QPlainTextEdit::WidgetWidth;
    Qt::ScrollBarPolicy verticalScrollBar = Qt::ScrollBarAsNeeded;
};

void styleTextBox(QPlainTextEdit& box, const TextBoxStyle& style);
// The font alone, for a text box of another kind.
void styleTextFont(QWidget& box, const TextBoxStyle& style);

} // namespace ilvea
