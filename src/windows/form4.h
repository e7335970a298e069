#pragma once
// The debug window: the trace box collects every trace line of the run.

#include <QWidget>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace ilvea {

class TForm4 : public QWidget {
public:
    TForm4();

    // Appends the lines after everything written so far, whether the window is
    // shown or not. Takes no focus and neither shows nor activates the window.
    void appendTraceLines(const std::vector<std::string>& lines);

    QPlainTextEdit* Memo1;
};

} // namespace ilvea
