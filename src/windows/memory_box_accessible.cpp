#include "windows/memory_box_accessible.h"

#include "windows/memory_editor_box.h"

#include <QAccessibleWidget>
#include <QRect>
#include <algorithm>

namespace ilvea {

namespace {

class MemoryBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MemoryBoxAccessible(MemoryBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText), box_(box) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // The value is the text near the cursor: a whole memory would be tens
        // of megabytes on the accessibility bus.
        if (kind == QAccessible::Value)
            return box_->lineText(box_->cursorLine());
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && box_->hasSelection()) {
            *startOffset = static_cast<int>(box_->selectionStart());
            *endOffset = static_cast<int>(box_->selectionEnd());
        }
    }
    int selectionCount() const override { return box_->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        box_->setSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            box_->setCursorPosition(box_->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            box_->setSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return static_cast<int>(box_->cursorPosition()); }
    void setCursorPosition(int position) override { box_->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        const qsizetype size = box_->characterCount();
        const qsizetype from = std::clamp<qsizetype>(startOffset, 0, size);
        const qsizetype to = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, from, size);
        return box_->textRange(from, to - from);
    }
    int characterCount() const override { return static_cast<int>(box_->characterCount()); }
    QRect characterRect(int offset) const override {
        const QRect inViewport = box_->characterRect(offset);
        if (inViewport.isNull())
            return {};
        return {box_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return static_cast<int>(
            box_->positionAtViewportPoint(box_->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        box_->setSelection(startIndex, endIndex);
        box_->ensureCursorVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    MemoryBox* box_;
};

} // namespace

QAccessibleInterface* memoryBoxAccessible(const QString& className, QObject* object) {
    // The box declares no meta-object of its own, so its class name is its base's.
    (void)className;
    if (auto* box = dynamic_cast<MemoryBox*>(object))
        return new MemoryBoxAccessible(box);
    return nullptr;
}

} // namespace ilvea
