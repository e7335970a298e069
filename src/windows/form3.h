#pragma once
// The information window: shows help.txt, read afresh at every activation.

#include "windows/side_window_activation.h"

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

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Activation runs FormActivate when the window was just shown or when another
    // of the program's windows was active before, not when the user comes back
    // from another application or from a dialog such as the error report.
    SideWindowActivation activation_;
};

} // namespace ilvea
