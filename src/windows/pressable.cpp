#include "windows/pressable.h"

#include "windows/pressable_accessible.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ilvea {
namespace {

void makePressable(QWidget& widget) {
    widget.setFocusPolicy(Qt::StrongFocus);
    markPressable(widget);
}

void paintFocusMark(QWidget& widget) {
    if (!widget.hasFocus())
        return;
    QStylePainter painter(&widget);
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    option.rect = widget.rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

} // namespace

PressablePicture::PressablePicture() {
    makePressable(*this);
}

void PressablePicture::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    paintFocusMark(*this);
}

PressableStrip::PressableStrip() {
    makePressable(*this);
}

void PressableStrip::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    paintFocusMark(*this);
}

} // namespace ilvea
