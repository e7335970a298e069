#pragma once
// Keys every side window shares.

class QWidget;

namespace ilvea {

// Esc closes `window` as its close button does (a side window is then hidden).
void closeOnEscape(QWidget& window);

} // namespace ilvea
