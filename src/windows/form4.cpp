#include "windows/form4.h"

#include "windows/text_box_style.h"
#include "windows/window_keys.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ilvea {

TForm4::TForm4() : Memo1(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Debug"));
    move(90, 265);
    resize(746, 200);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Debug trace"));
    // The desktop's own font and colours.
    styleTextBox(*Memo1, {.fontPixelSize = 0, .verticalScrollBar = Qt::ScrollBarAlwaysOn});
    // The trace grows for the whole run: no line limit, and no undo history
    // holding a second copy of it.
    Memo1->setMaximumBlockCount(0);
    Memo1->setUndoRedoEnabled(false);
    Memo1->setPlainText(QStringLiteral("Debug info"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    closeOnEscape(*this);
}

void TForm4::appendTraceLines(const std::vector<std::string>& lines) {
    if (lines.empty())
        return;
    // One append per batch: a turn can write thousands of lines.
    std::size_t size = lines.size();
    for (const std::string& line : lines)
        size += line.size();
    std::string joined;
    joined.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    Memo1->appendPlainText(QString::fromStdString(joined));
}

} // namespace ilvea
