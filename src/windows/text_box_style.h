#pragma once
// The look of the program's text boxes, set in one place: black Segoe UI text
// at a pixel size (bold and on white where a window asks for it), the line
// wrap and the vertical scroll bar. The defaults are those of the main
// window's boxes.

#include <QPlainTextEdit>

namespace ilvea {

struct TextBoxStyle {
    // 0 keeps the desktop's font and colours.
    int fontPixelSize = 16;
    bool bold = false;
    // White behind the text whatever the desktop's colour scheme.
    bool whiteBackground = false;
    QPlainTextEdit::LineWrapMode wrap = QPlainTextEdit::WidgetWidth;
    Qt::ScrollBarPolicy verticalScrollBar = Qt::ScrollBarAsNeeded;
};

void styleTextBox(QPlainTextEdit& box, const TextBoxStyle& style);
// The font and colours alone, for a text box of another kind.
void styleTextFont(QWidget& box, const TextBoxStyle& style);

} // namespace ilvea
