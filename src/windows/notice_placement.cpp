#include "windows/notice_placement.h"

#include <algorithm>
#include <vector>

namespace ilvea {
namespace {

constexpr int kGap = 8;

// Moves `place` along both axes into `screen` as far as it can.
QRect clampedInto(QRect place, const QRect& screen) {
    place.moveLeft(
        std::max(screen.left(), std::min(place.left(), screen.right() - place.width() + 1)));
    place.moveTop(
        std::max(screen.top(), std::min(place.top(), screen.bottom() - place.height() + 1)));
    return place;
}

// Places next to `around`: below, above, right, left, in that order.
void addBeside(std::vector<QRect>& places, QSize notice, const QRect& around) {
    places.emplace_back(QPoint(around.left(), around.bottom() + 1 + kGap), notice);
    places.emplace_back(QPoint(around.left(), around.top() - kGap - notice.height()), notice);
    places.emplace_back(QPoint(around.right() + 1 + kGap, around.top()), notice);
    places.emplace_back(QPoint(around.left() - kGap - notice.width(), around.top()), notice);
}

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

} // namespace

QPoint noticePosition(QSize notice, const QRect& window, const QRect& keepClear,
                      const QRect& screen) {
    std::vector<QRect> places;
    addBeside(places, notice, window);
    addBeside(places, notice, keepClear);
    // Off the window where it fits; else over the window, clear of the input box.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QRect place = clampedInto(places[i], screen);
        const bool onScreen = screen.contains(place);
        const bool offWindow = i >= 4 || !place.intersects(window);
        if (onScreen && offWindow && !place.intersects(keepClear))
            return place.topLeft();
    }
    QRect best = clampedInto(places.front(), screen);
    for (const QRect& candidate : places) {
        const QRect place = clampedInto(candidate, screen);
        if (overlap(place, keepClear) < overlap(best, keepClear))
            best = place;
    }
    return best.topLeft();
}

} // namespace ilvea
