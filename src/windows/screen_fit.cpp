#include "windows/screen_fit.h"

#include <algorithm>

namespace ilvea {

QPoint keptOnScreen(const QRect& frame, const QRect& screen) {
    const int x =
        std::max(screen.left(), std::min(frame.left(), screen.right() + 1 - frame.width()));
    const int y =
        std::max(screen.top(), std::min(frame.top(), screen.bottom() + 1 - frame.height()));
    return {x, y};
}

} // namespace ilvea
