#include "windows/focus_mark.h"

#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ilvea {

void paintFocusMark(QWidget& widget) {
    QStylePainter painter(&widget);
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    option.rect = widget.rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

} // namespace ilvea
