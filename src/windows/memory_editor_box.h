#pragma once
// The memory box: a plain text box for memory.txt that stays quick with a
// million lines. It keeps the text in a LineStore and lays out only the lines
// on screen, instead of a text document with an object per line. It never
// wraps; a line break is one '\n' and positions count characters from 0, as
// in a QPlainTextEdit.

#include "windows/memory_editor_lines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <vector>

class QTextLayout;

namespace ilvea {

class MemoryBox : public QAbstractScrollArea {
public:
    explicit MemoryBox(QWidget* parent = nullptr);
    ~MemoryBox() override;

    // The text (with '\n' breaks) is the first `length` characters of
    // `buffer`, the rest is room for edits. Clears the undo history and the
    // modified flag, and puts the cursor at the start.
    void setText(QString buffer, qsizetype length);
    // The same with the text's lines found already (on another thread, say).
    void setText(LineStore lines);
    void setPlainText(const QString& text);
    void clear();

    QString toPlainText() const;
    // `length` characters from `from`.
    QString textRange(qsizetype from, qsizetype length) const { return lines_.text(from, length); }
    // The whole text in one piece, valid until the next change of the box.
    QStringView text();
    qsizetype characterCount() const { return lines_.size(); }
    qsizetype lineCount() const { return lines_.lineCount(); }
    QString lineText(qsizetype line) const { return lines_.line(line); }

    // The cursor is where typing goes; the anchor the other end of the selection.
    qsizetype cursorPosition() const { return cursor_; }
    qsizetype anchorPosition() const { return anchor_; }
    qsizetype cursorLine() const { return lines_.lineOf(cursor_); }
    bool hasSelection() const { return cursor_ != anchor_; }
    qsizetype selectionStart() const { return std::min(cursor_, anchor_); }
    qsizetype selectionEnd() const { return std::max(cursor_, anchor_); }
    QString selectedText() const;
    void setCursorPosition(qsizetype position);
    void setSelection(qsizetype anchor, qsizetype position);
    void moveCursorToStart();
    void moveCursorToEnd();
    void selectAll();

    // As if typed: replaces the selection, one step of the undo history.
    void insertPlainText(const QString& text);
    void removeSelectedText();
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const { return done_ > 0; }
    bool isRedoAvailable() const { return done_ < history_.size(); }

    // Changed since setText or the last setModified(false); undoing back to
    // that point makes it unmodified again.
    bool isModified() const { return done_ != clean_; }
    void setModified(bool modified);

    void ensureCursorVisible();
    // The cursor's rectangle in the viewport.
    QRect cursorRect() const;
    // The first line shown.
    qsizetype firstVisibleLine() const;
    // The rectangle of the character at `position` in the viewport; null when
    // its line is not shown.
    QRect characterRect(qsizetype position) const;
    // The position nearest to a point of the viewport.
    qsizetype positionAtViewportPoint(QPoint point) const { return positionAt(point); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One entry of the undo history: at `at`, `removed` became `inserted`.
    struct Edit {
        qsizetype at = 0;
        QString removed;
        QString inserted;
        qsizetype cursorBefore = 0;
        qsizetype anchorBefore = 0;
        bool typing = false;
    };
    enum class Kind { typing, other };

    void replaceSelection(const QString& text, Kind kind);
    void apply(qsizetype at, qsizetype length, const QString& with);
    void moveTo(qsizetype position, bool select);
    // Tells screen readers where the cursor now is.
    void announceCursor();
    void moveVertically(qsizetype lines, bool select);
    bool handleKey(QKeyEvent& event);
    void deleteOrBackspace(bool forward, bool word);
    qsizetype positionAt(QPoint viewportPoint) const;
    std::unique_ptr<QTextLayout> layoutOf(qsizetype line) const;
    qreal xOf(qsizetype position) const;
    // The width of the line with the most characters: the horizontal range
    // until wider lines are shown.
    qreal longestLineWidth() const;
    int lineHeight() const { return lineHeight_; }
    int fullyVisibleLines() const;
    void updateMetrics();
    void updateScrollBars();
    void widenTo(qreal width);
    void restartBlink();
    void selectWordAt(qsizetype position);
    void copyToSelectionClipboard() const;
    void autoScroll();

    LineStore lines_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    // The x the cursor keeps over lines moved up and down; < 0 takes it anew.
    qreal wantedX_ = -1;
    int lineHeight_ = 1;
    // The widest line seen: the horizontal scroll range.
    qreal widest_ = 0;
    std::vector<Edit> history_;
    std::size_t done_ = 0;
    // done_ when the text was last unmodified; none when that state is gone.
    static constexpr std::size_t kNoClean = static_cast<std::size_t>(-1);
    std::size_t clean_ = 0;
    // Typed characters go into the last undo step until anything else happens.
    bool typingOpen_ = false;
    bool cursorShown_ = true;
    QBasicTimer blink_;
    QBasicTimer scrollTimer_;
    QPoint dragPoint_;
    bool dragging_ = false;
};

} // namespace ilvea
