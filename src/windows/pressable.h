#pragma once
// The picture and the debug strip act on a click like buttons: they also take
// the keyboard focus, show it the way the desktop's style draws it, and are
// buttons with a press action to screen readers (see pressable_accessible.h).
// Space or Enter on them is handled where the click is.

#include <QFrame>
#include <QLabel>

namespace ilvea {

class PressablePicture : public QLabel {
    Q_OBJECT

public:
    PressablePicture();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PressableStrip : public QFrame {
    Q_OBJECT

public:
    PressableStrip();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ilvea
