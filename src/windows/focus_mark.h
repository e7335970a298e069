#pragma once
// Widgets that are not text boxes but act on a key (the picture, the debug
// strip) show the keyboard focus the way the desktop's style draws it.

#include <QWidget>

class QPaintEvent;

namespace ilvea {

// Draws the style's focus rectangle inside `widget`.
void paintFocusMark(QWidget& widget);

// `Base` that draws the focus mark over its own painting while it has the focus.
template <typename Base> class WithFocusMark : public Base {
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* event) override {
        Base::paintEvent(event);
        if (this->hasFocus())
            paintFocusMark(*this);
    }
};

} // namespace ilvea
