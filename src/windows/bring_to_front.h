#pragma once
// Brings a top-level window to the user when something outside the program
// asks for it (a second start of the program): shown, out of the minimised
// state, raised above the other windows and made the active one.

class QWidget;

namespace ilvea {

void bringToFront(QWidget& window);

} // namespace ilvea
