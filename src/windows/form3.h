#pragma once
// The information window: shows help.txt, read afresh at every activation.

#include <QWidget>

class QPlainTextEdit;

namespace ilvea {

class TForm3 : public QWidget {
public:
    TForm3();

    // Replaces the help box's lines by the lines of help.txt. Throws FileError
    // naming help.txt; the box then keeps what it held.
    void FormActivate();

    QPlainTextEdit* Memo1;
};

} // namespace ilvea
