#pragma once
// Where a notice goes so that it never covers the box the user types in:
// beside the main window when the screen has room, else over another part of
// the window, clear of the input box.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ilvea {

// Shows `notice`, a window not shown yet, clear of `keepClear`: once the
// window holding `keepClear` is active, so that its frame is known; and places
// it again whenever that window moves or is resized, for as long as the notice
// lives.
void showNoticeClearOf(QWidget& notice, QWidget& keepClear);

// The top-left corner, in screen coordinates, of a notice whose frame is
// `notice` big. `window` is the main window's frame, `keepClear` the input box,
// `screen` the screen's available area. When no place on the screen is clear
// of the input box, the place covering least of it.
QPoint noticePosition(QSize notice, const QRect& window, const QRect& keepClear,
                      const QRect& screen);

} // namespace ilvea
