#pragma once
// When a side window's activation counts: after it was freshly shown, or when it
// becomes active again after another of the program's windows was. Coming back
// from a dialog (an error report, say) or from another application does not
// count, or a missing file would reopen its error report without end.

#include <QEvent>
#include <QShowEvent>

class QWidget;

namespace ilvea {

class SideWindowActivation {
public:
    void shown(const QShowEvent& event) {
        if (!event.spontaneous())
            shownSinceActive_ = true;
    }
    // For an ActivationChange of `window`: whether its activation handler should run.
    bool activationChanged(const QWidget& window);

private:
    bool shownSinceActive_ = false;
    bool cameFromProgramWindow_ = false;
};

} // namespace ilvea
