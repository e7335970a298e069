#include "windows/form3.h"

#include "knowledge/data_files.h"
#include "knowledge/record_file.h"
#include "windows/side_window_activation.h"
#include "windows/text_box_style.h"
#include "windows/window_keys.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <string>

namespace ilvea {

TForm3::TForm3() : Memo1(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Information"));
    move(345, 182);
    resize(386, 278);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Help"));
    styleTextBox(*Memo1,
                 {.fontPixelSize = 13, .bold = true, .verticalScrollBar = Qt::ScrollBarAlwaysOn});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    closeOnEscape(*this);

    // Activation reads help.txt when the window was just shown or when another
    // of the program's windows was active before, not when the user comes back
    // from another application or from a dialog such as the error report.
    new SideWindowActivation(*this, [this] { FormActivate(); });
}

void TForm3::FormActivate() {
    const RecordList help = RecordFile::read(dataFile(kHelpFile));
    std::string text;
    for (std::size_t i = 0; i < help.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += help[i];
    }
    Memo1->setPlainText(QString::fromStdString(text));
}

} // namespace ilvea
