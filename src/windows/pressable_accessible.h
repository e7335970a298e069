#pragma once
// What screen readers see of a widget that acts like a button without being
// one (the picture, the debug strip): a button with its accessible name and a
// press action.

class QWidget;

namespace ilvea {

// From now on `widget` is a button to screen readers; their press action
// sends it a Space key, as the keyboard user presses it. `widget`'s class must
// be one of its own (with Q_OBJECT): the widgets' own accessibility answers
// for Qt's classes first.
void markPressable(QWidget& widget);

} // namespace ilvea
