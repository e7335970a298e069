#pragma once
// When a side window's activation counts: after it was freshly shown, or when it
// becomes active again after another of the program's windows was. Coming back
// from a dialog (an error report, say) or from another application does not
// count, or a missing file would reopen its error report without end.

#include <QObject>
#include <functional>

class QWidget;

namespace ilvea {

// Watches a side window's show and activation events and runs its activation
// handler when the activation counts: from the event loop, once the activation
// change is delivered (an error report's dialog opened inside it would change
// the activation again), and through the error route.
class SideWindowActivation : public QObject {
public:
    // Owned by `window`, which it watches from now on.
    SideWindowActivation(QWidget& window, std::function<void()> onActivate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool activationCounts();

    QWidget& window_;
    std::function<void()> onActivate_;
    bool shownSinceActive_ = false;
    bool cameFromProgramWindow_ = false;
};

} // namespace ilvea
