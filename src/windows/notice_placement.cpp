#include "windows/notice_placement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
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

namespace {

// False when the notice is up but the window manager has not told its frame
// yet: a move then would put its frame off by the title bar.
bool place(QWidget& notice, QWidget& keepClear) {
    if (!keepClear.isVisible())
        return false;
    QSize size = notice.frameGeometry().size();
    const bool framed = size != notice.size();
    if (notice.isVisible() && !framed)
        return false;
    QWidget& window = *keepClear.window();
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    if (!framed) {
        // Not shown yet: framed like the window, and at least a title bar high
        // when the window manager has not framed that either.
        const int titleBar = std::max(inside.top() - frame.top(),
                                      window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
        notice.adjustSize();
        size = notice.size() +
               QSize(frame.width() - inside.width(), titleBar + frame.bottom() - inside.bottom());
    }
    const QRect box(keepClear.mapToGlobal(QPoint(0, 0)), keepClear.size());
    const QPoint at = noticePosition(size, frame, box, window.screen()->availableGeometry());
    if (at != notice.pos())
        notice.move(at);
    return true;
}

// Lives as long as the notice. Places it again when the window moves or is
// resized, and once when the notice's own frame becomes known (the first
// place only guessed it); a notice the user moves is then left where it is.
class NoticeFollower : public QObject {
public:
    NoticeFollower(QWidget& notice, QWidget& keepClear)
        : QObject(&notice), notice_(notice), keepClear_(&keepClear), window_(keepClear.window()) {
        window_->installEventFilter(this);
        notice_.installEventFilter(this);
    }
    ~NoticeFollower() override {
        if (window_)
            window_->removeEventFilter(this);
    }
    NoticeFollower(const NoticeFollower&) = delete;
    NoticeFollower& operator=(const NoticeFollower&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        const bool again = (watched == window_ && moved) ||
                           (watched == &notice_ && moved && !settled_ && notice_.isVisible());
        if (again && keepClear_ && place(notice_, *keepClear_) && notice_.isVisible())
            settled_ = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& notice_;
    QPointer<QWidget> keepClear_;
    QPointer<QWidget> window_;
    bool settled_ = false;
};

// Runs its action once, when the window becomes active (the window manager has
// framed it by then), or after a while when nothing ever activates it.
class OnceActive : public QObject {
public:
    OnceActive(QWidget& window, std::function<void()> action)
        : QObject(&window), action_(std::move(action)) {
        window.installEventFilter(this);
        QTimer::singleShot(kLongestWait, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr std::chrono::milliseconds kLongestWait{1000};

    void run() {
        if (!action_)
            return;
        std::exchange(action_, nullptr)();
        deleteLater();
    }

    std::function<void()> action_;
};

} // namespace

void showNoticeClearOf(QWidget& notice, QWidget& keepClear) {
    auto show = [box = QPointer<QWidget>(&notice), clear = QPointer<QWidget>(&keepClear)] {
        if (!box)
            return;
        if (clear) {
            place(*box, *clear);
            new NoticeFollower(*box, *clear);
        }
        box->show();
    };
    QWidget& window = *keepClear.window();
    if (window.isActiveWindow() || !window.isVisible())
        show();
    else
        new OnceActive(window, std::move(show));
}

} // namespace ilvea
