#include "windows/pressable_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ilvea {
namespace {

constexpr char kPressable[] = "ilveaPressable";

class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {
        addControllingSignal(QStringLiteral("destroyed()"));
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action != pressAction())
            return;
        // Posted: the command runs from the event loop, not inside the
        // screen reader's call (it may open a window).
        QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                            Qt::NoModifier, QStringLiteral(" ")));
        QCoreApplication::postEvent(widget(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                            Qt::NoModifier, QStringLiteral(" ")));
    }
};

QAccessibleInterface* pressableAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kPressable).toBool())
        return new PressableAccessible(widget);
    return nullptr;
}

} // namespace

void markPressable(QWidget& widget) {
    static const bool installed = (QAccessible::installFactory(pressableAccessible), true);
    (void)installed;
    widget.setProperty(kPressable, true);
}

} // namespace ilvea
