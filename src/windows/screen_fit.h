#pragma once
// A window laid out at a fixed place stays on a screen that is too small for
// that place (a small screen, or a large scale factor).

#include <QPoint>
#include <QRect>

namespace ilvea {

// Where the top-left corner of `frame` goes: where it is when the whole frame
// lies inside `screen`; else moved left and up just enough, and never past the
// screen's left or top edge (a frame larger than the screen keeps its title
// bar on it).
QPoint keptOnScreen(const QRect& frame, const QRect& screen);

} // namespace ilvea
