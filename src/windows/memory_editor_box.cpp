#include "windows/memory_editor_box.h"

#include "windows/memory_box_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <utility>

namespace ilvea {

namespace {

// Space around the text, as a QPlainTextEdit's document margin.
constexpr int kMargin = 4;
// A line is laid out at most this wide; lines never wrap.
constexpr qreal kUnlimitedWidth = 1e7;
constexpr int kTabStop = 80;
constexpr int kHorizontalStep = 20;
constexpr int kAutoScrollMs = 50;
// Characters of a line laid out to know its width when the text is set.
constexpr qsizetype kLongestLaidOut = 10000;

// Every line break a user can paste or type is one '\n' in the box.
QString withLineFeeds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

bool isTypedText(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty() || !text.front().isPrint())
        return false;
    // Ctrl with a letter is a command; Ctrl+Alt is AltGr on some keyboards.
    const Qt::KeyboardModifiers held = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    return held != Qt::ControlModifier;
}

bool isEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// The standard key sequences the box answers itself, before any shortcut.
constexpr QKeySequence::StandardKey kEditingKeys[] = {
    QKeySequence::SelectAll,
    QKeySequence::Copy,
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

bool isEditingKey(const QKeyEvent& key) {
    for (const QKeySequence::StandardKey sequence : kEditingKeys)
        if (key.matches(sequence))
            return true;
    return isEnter(key) || key.key() == Qt::Key_Backspace || isTypedText(key);
}

QString withShortcut(const QString& text, QKeySequence::StandardKey key) {
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    return shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut;
}

} // namespace

MemoryBox::MemoryBox(QWidget* parent) : QAbstractScrollArea(parent) {
    // Screen readers get the box as an editable text, as with Qt's own boxes.
    static const bool readable = (QAccessible::installFactory(memoryBoxAccessible), true);
    (void)readable;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(kHorizontalStep);
    updateMetrics();
}

MemoryBox::~MemoryBox() = default;

void MemoryBox::setText(QString buffer, qsizetype length) {
    LineStore lines;
    lines.assign(std::move(buffer), length);
    setText(std::move(lines));
}

void MemoryBox::setText(LineStore lines) {
    lines_ = std::move(lines);
    history_.clear();
    history_.shrink_to_fit();
    done_ = 0;
    clean_ = 0;
    typingOpen_ = false;
    cursor_ = anchor_ = 0;
    wantedX_ = -1;
    // The longest line by characters is most likely the widest; wider ones
    // widen the range when they are shown.
    widest_ = 0;
    widenTo(longestLineWidth());
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void MemoryBox::setPlainText(const QString& text) {
    const QString lines = withLineFeeds(text);
    QString buffer(lines.size() + 4096, Qt::Uninitialized);
    std::copy(lines.begin(), lines.end(), buffer.data());
    setText(std::move(buffer), lines.size());
}

void MemoryBox::clear() {
    lines_.clear();
    setText(QString(), 0);
}

QString MemoryBox::toPlainText() const {
    return lines_.text(0, lines_.size());
}

QStringView MemoryBox::text() {
    return lines_.contiguous();
}

QString MemoryBox::selectedText() const {
    return lines_.text(selectionStart(), selectionEnd() - selectionStart());
}

void MemoryBox::setCursorPosition(qsizetype position) {
    moveTo(position, false);
}

void MemoryBox::setSelection(qsizetype anchor, qsizetype position) {
    anchor_ = std::clamp<qsizetype>(anchor, 0, lines_.size());
    moveTo(position, true);
}

void MemoryBox::moveCursorToStart() {
    moveTo(0, false);
}

void MemoryBox::moveCursorToEnd() {
    moveTo(lines_.size(), false);
}

void MemoryBox::selectAll() {
    anchor_ = 0;
    cursor_ = lines_.size();
    typingOpen_ = false;
    viewport()->update();
    copyToSelectionClipboard();
}

void MemoryBox::insertPlainText(const QString& text) {
    replaceSelection(withLineFeeds(text), Kind::other);
}

void MemoryBox::removeSelectedText() {
    if (hasSelection())
        replaceSelection(QString(), Kind::other);
}

void MemoryBox::cut() {
    if (!hasSelection())
        return;
    copy();
    removeSelectedText();
}

void MemoryBox::copy() const {
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void MemoryBox::paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty())
        insertPlainText(pasted);
}

void MemoryBox::undo() {
    if (done_ == 0)
        return;
    const Edit& edit = history_[--done_];
    apply(edit.at, edit.inserted.size(), edit.removed);
    anchor_ = edit.anchorBefore;
    cursor_ = edit.cursorBefore;
    typingOpen_ = false;
    wantedX_ = -1;
    ensureCursorVisible();
}

void MemoryBox::redo() {
    if (done_ == history_.size())
        return;
    const Edit& edit = history_[done_++];
    apply(edit.at, edit.removed.size(), edit.inserted);
    cursor_ = anchor_ = edit.at + edit.inserted.size();
    typingOpen_ = false;
    wantedX_ = -1;
    ensureCursorVisible();
}

void MemoryBox::setModified(bool modified) {
    clean_ = modified ? kNoClean : done_;
    typingOpen_ = false;
}

void MemoryBox::replaceSelection(const QString& text, Kind kind) {
    const qsizetype from = selectionStart();
    const qsizetype length = selectionEnd() - from;
    if (length == 0 && text.isEmpty())
        return;
    // A new edit ends the redo history.
    history_.resize(done_);
    if (clean_ != kNoClean && clean_ > done_)
        clean_ = kNoClean;
    // Typing goes into one undo step while the cursor only moves with it.
    const bool merge = kind == Kind::typing && typingOpen_ && length == 0 && done_ > 0 &&
                       done_ != clean_ && history_.back().typing &&
                       history_.back().at + history_.back().inserted.size() == from;
    if (merge) {
        history_.back().inserted += text;
    } else {
        history_.push_back({.at = from,
                            .removed = lines_.text(from, length),
                            .inserted = text,
                            .cursorBefore = cursor_,
                            .anchorBefore = anchor_,
                            .typing = kind == Kind::typing});
        ++done_;
    }
    apply(from, length, text);
    cursor_ = anchor_ = from + text.size();
    typingOpen_ = kind == Kind::typing;
    wantedX_ = -1;
    ensureCursorVisible();
}

void MemoryBox::apply(qsizetype at, qsizetype length, const QString& with) {
    const qsizetype linesBefore = lines_.lineCount();
    if (QAccessible::isActive() && length > 0) {
        QAccessibleTextRemoveEvent removed(this, static_cast<int>(at), lines_.text(at, length));
        QAccessible::updateAccessibility(&removed);
    }
    lines_.replace(at, length, with);
    if (QAccessible::isActive() && !with.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, static_cast<int>(at), with);
        QAccessible::updateAccessibility(&inserted);
    }
    if (lines_.lineCount() != linesBefore)
        updateScrollBars();
    restartBlink();
    viewport()->update();
}

void MemoryBox::moveTo(qsizetype position, bool select) {
    cursor_ = std::clamp<qsizetype>(position, 0, lines_.size());
    if (!select)
        anchor_ = cursor_;
    typingOpen_ = false;
    wantedX_ = -1;
    restartBlink();
    ensureCursorVisible();
    viewport()->update();
    announceCursor();
}

void MemoryBox::announceCursor() {
    if (!QAccessible::isActive())
        return;
    if (hasSelection()) {
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(selectionStart()),
                                                static_cast<int>(selectionEnd()));
        selection.setCursorPosition(static_cast<int>(cursor_));
        QAccessible::updateAccessibility(&selection);
        return;
    }
    QAccessibleTextCursorEvent moved(this, static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&moved);
}

QRect MemoryBox::characterRect(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, lines_.size());
    const qsizetype line = lines_.lineOf(position);
    const qsizetype first = firstVisibleLine();
    if (line < first || line > first + fullyVisibleLines())
        return {};
    const int y = kMargin + static_cast<int>(line - first) * lineHeight_;
    const qreal left = xOf(position);
    const qreal right = position < lines_.size() ? xOf(position + 1) : left + 1;
    const int x = kMargin + static_cast<int>(std::floor(left)) - horizontalScrollBar()->value();
    return {x, y, std::max(1, static_cast<int>(std::ceil(right - left))), lineHeight_};
}

void MemoryBox::moveVertically(qsizetype lines, bool select) {
    const qreal x = wantedX_ >= 0 ? wantedX_ : xOf(cursor_);
    const qsizetype from = cursorLine();
    const qsizetype to = std::clamp<qsizetype>(from + lines, 0, lineCount() - 1);
    if (to == from) {
        if (!select && hasSelection())
            moveTo(cursor_, false);
        return;
    }
    const int column = layoutOf(to)->lineAt(0).xToCursor(x);
    moveTo(lines_.lineStart(to) + column, select);
    wantedX_ = x;
}

qsizetype MemoryBox::firstVisibleLine() const {
    return verticalScrollBar()->value();
}

int MemoryBox::fullyVisibleLines() const {
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

std::unique_ptr<QTextLayout> MemoryBox::layoutOf(qsizetype line) const {
    auto layout = std::make_unique<QTextLayout>(lines_.line(line), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStop);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine only = layout->createLine();
    only.setLineWidth(kUnlimitedWidth);
    layout->endLayout();
    return layout;
}

qreal MemoryBox::longestLineWidth() const {
    const qsizetype line = lines_.longestLine();
    // A line too long to lay out at once is guessed from its length.
    if (lines_.lineLength(line) > kLongestLaidOut)
        return static_cast<qreal>(lines_.lineLength(line)) *
               QFontMetricsF(font()).averageCharWidth();
    return layoutOf(line)->lineAt(0).naturalTextWidth();
}

qreal MemoryBox::xOf(qsizetype position) const {
    const qsizetype line = lines_.lineOf(position);
    return layoutOf(line)->lineAt(0).cursorToX(static_cast<int>(position - lines_.lineStart(line)));
}

qsizetype MemoryBox::positionAt(QPoint point) const {
    const qsizetype row = point.y() < kMargin ? -1 : (point.y() - kMargin) / lineHeight_;
    const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + row, 0, lineCount() - 1);
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return lines_.lineStart(line) + layoutOf(line)->lineAt(0).xToCursor(x);
}

QRect MemoryBox::cursorRect() const {
    const qsizetype line = cursorLine();
    const int y = kMargin + static_cast<int>(line - firstVisibleLine()) * lineHeight_;
    const int x =
        kMargin + static_cast<int>(std::floor(xOf(cursor_))) - horizontalScrollBar()->value();
    return {x, y, 1, lineHeight_};
}

void MemoryBox::ensureCursorVisible() {
    const qsizetype line = cursorLine();
    const qsizetype first = firstVisibleLine();
    const int visible = fullyVisibleLines();
    if (line < first)
        verticalScrollBar()->setValue(static_cast<int>(line));
    else if (line >= first + visible)
        verticalScrollBar()->setValue(static_cast<int>(line - visible + 1));

    const qreal x = xOf(cursor_);
    widenTo(x + 1);
    const int left = static_cast<int>(std::floor(x));
    const int scrolled = horizontalScrollBar()->value();
    const int width = viewport()->width();
    if (left < scrolled)
        horizontalScrollBar()->setValue(std::max(0, left - kMargin));
    else if (left + kMargin + 1 > scrolled + width)
        horizontalScrollBar()->setValue(left + 2 * kMargin + 1 - width);
}

void MemoryBox::updateMetrics() {
    lineHeight_ = std::max(1, QFontMetrics(font()).height());
}

void MemoryBox::updateScrollBars() {
    const int visible = fullyVisibleLines();
    QScrollBar& vertical = *verticalScrollBar();
    vertical.setRange(0, static_cast<int>(std::max<qsizetype>(0, lineCount() - visible)));
    vertical.setPageStep(visible);
    vertical.setSingleStep(1);
    QScrollBar& horizontal = *horizontalScrollBar();
    const int width = viewport()->width();
    horizontal.setRange(
        0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * kMargin + 1 - width));
    horizontal.setPageStep(std::max(1, width));
}

void MemoryBox::widenTo(qreal width) {
    if (width <= widest_)
        return;
    widest_ = width;
    updateScrollBars();
}

void MemoryBox::restartBlink() {
    cursorShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void MemoryBox::selectWordAt(qsizetype position) {
    const qsizetype line = lines_.lineOf(position);
    const qsizetype start = lines_.lineStart(line);
    const QString text = lines_.line(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(static_cast<qsizetype>(position - start));
    qsizetype from =
        words.isAtBoundary() && words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)
            ? words.position()
            : words.toPreviousBoundary();
    words.setPosition(static_cast<qsizetype>(position - start));
    qsizetype to = words.toNextBoundary();
    if (from < 0)
        from = 0;
    if (to < 0)
        to = text.size();
    anchor_ = start + from;
    moveTo(start + to, true);
}

void MemoryBox::copyToSelectionClipboard() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void MemoryBox::deleteOrBackspace(bool forward, bool word) {
    if (hasSelection()) {
        replaceSelection(QString(), Kind::other);
        return;
    }
    const qsizetype line = cursorLine();
    const qsizetype column = cursor_ - lines_.lineStart(line);
    qsizetype target = cursor_;
    if (forward) {
        if (column == lines_.lineLength(line))
            target = std::min(cursor_ + 1, lines_.size());
        else
            target = lines_.lineStart(line) +
                     layoutOf(line)->nextCursorPosition(static_cast<int>(column),
                                                        word ? QTextLayout::SkipWords
                                                             : QTextLayout::SkipCharacters);
    } else if (column == 0) {
        target = std::max<qsizetype>(cursor_ - 1, 0);
    } else if (word) {
        target = lines_.lineStart(line) + layoutOf(line)->previousCursorPosition(
                                              static_cast<int>(column), QTextLayout::SkipWords);
    } else {
        // One character back, a surrogate pair whole, as a text box deletes.
        target = cursor_ - 1;
        if (column >= 2 && lines_.at(target).isLowSurrogate() &&
            lines_.at(target - 1).isHighSurrogate())
            --target;
    }
    if (target == cursor_)
        return;
    const qsizetype before = cursor_;
    anchor_ = target;
    replaceSelection(QString(), Kind::other);
    // Undone, the cursor comes back where it was, with nothing selected.
    history_.back().cursorBefore = history_.back().anchorBefore = before;
}

bool MemoryBox::handleKey(QKeyEvent& key) {
    const auto lineOfCursor = [this] { return cursorLine(); };
    const auto column = [this](qsizetype line) { return cursor_ - lines_.lineStart(line); };
    const auto nextPosition = [&](QTextLayout::CursorMode mode) {
        const qsizetype line = lineOfCursor();
        if (column(line) >= lines_.lineLength(line))
            return std::min(cursor_ + 1, lines_.size());
        return lines_.lineStart(line) +
               layoutOf(line)->nextCursorPosition(static_cast<int>(column(line)), mode);
    };
    const auto previousPosition = [&](QTextLayout::CursorMode mode) {
        const qsizetype line = lineOfCursor();
        if (column(line) == 0)
            return std::max<qsizetype>(cursor_ - 1, 0);
        return lines_.lineStart(line) +
               layoutOf(line)->previousCursorPosition(static_cast<int>(column(line)), mode);
    };
    const auto page = [this](int direction, bool select) {
        const int lines = fullyVisibleLines();
        verticalScrollBar()->setValue(verticalScrollBar()->value() + direction * lines);
        moveVertically(direction * lines, select);
    };

    if (key.matches(QKeySequence::SelectAll))
        selectAll();
    else if (key.matches(QKeySequence::Copy))
        copy();
    else if (key.matches(QKeySequence::Cut))
        cut();
    else if (key.matches(QKeySequence::Paste))
        paste();
    else if (key.matches(QKeySequence::Undo))
        undo();
    else if (key.matches(QKeySequence::Redo))
        redo();
    else if (key.matches(QKeySequence::MoveToNextChar))
        moveTo(hasSelection() ? selectionEnd() : nextPosition(QTextLayout::SkipCharacters), false);
    else if (key.matches(QKeySequence::MoveToPreviousChar))
        moveTo(hasSelection() ? selectionStart() : previousPosition(QTextLayout::SkipCharacters),
               false);
    else if (key.matches(QKeySequence::SelectNextChar))
        moveTo(nextPosition(QTextLayout::SkipCharacters), true);
    else if (key.matches(QKeySequence::SelectPreviousChar))
        moveTo(previousPosition(QTextLayout::SkipCharacters), true);
    else if (key.matches(QKeySequence::MoveToNextWord))
        moveTo(nextPosition(QTextLayout::SkipWords), false);
    else if (key.matches(QKeySequence::MoveToPreviousWord))
        moveTo(previousPosition(QTextLayout::SkipWords), false);
    else if (key.matches(QKeySequence::SelectNextWord))
        moveTo(nextPosition(QTextLayout::SkipWords), true);
    else if (key.matches(QKeySequence::SelectPreviousWord))
        moveTo(previousPosition(QTextLayout::SkipWords), true);
    else if (key.matches(QKeySequence::MoveToNextLine))
        moveVertically(1, false);
    else if (key.matches(QKeySequence::MoveToPreviousLine))
        moveVertically(-1, false);
    else if (key.matches(QKeySequence::SelectNextLine))
        moveVertically(1, true);
    else if (key.matches(QKeySequence::SelectPreviousLine))
        moveVertically(-1, true);
    else if (key.matches(QKeySequence::MoveToNextPage))
        page(1, false);
    else if (key.matches(QKeySequence::MoveToPreviousPage))
        page(-1, false);
    else if (key.matches(QKeySequence::SelectNextPage))
        page(1, true);
    else if (key.matches(QKeySequence::SelectPreviousPage))
        page(-1, true);
    else if (key.matches(QKeySequence::MoveToStartOfLine) ||
             key.matches(QKeySequence::MoveToStartOfBlock))
        moveTo(lines_.lineStart(lineOfCursor()), false);
    else if (key.matches(QKeySequence::MoveToEndOfLine) ||
             key.matches(QKeySequence::MoveToEndOfBlock))
        moveTo(lines_.lineStart(lineOfCursor()) + lines_.lineLength(lineOfCursor()), false);
    else if (key.matches(QKeySequence::SelectStartOfLine) ||
             key.matches(QKeySequence::SelectStartOfBlock))
        moveTo(lines_.lineStart(lineOfCursor()), true);
    else if (key.matches(QKeySequence::SelectEndOfLine) ||
             key.matches(QKeySequence::SelectEndOfBlock))
        moveTo(lines_.lineStart(lineOfCursor()) + lines_.lineLength(lineOfCursor()), true);
    else if (key.matches(QKeySequence::MoveToStartOfDocument))
        moveTo(0, false);
    else if (key.matches(QKeySequence::MoveToEndOfDocument))
        moveTo(lines_.size(), false);
    else if (key.matches(QKeySequence::SelectStartOfDocument))
        moveTo(0, true);
    else if (key.matches(QKeySequence::SelectEndOfDocument))
        moveTo(lines_.size(), true);
    else if (key.matches(QKeySequence::DeleteEndOfWord))
        deleteOrBackspace(true, true);
    else if (key.matches(QKeySequence::DeleteStartOfWord))
        deleteOrBackspace(false, true);
    else if (key.matches(QKeySequence::Delete))
        deleteOrBackspace(true, false);
    else if (key.matches(QKeySequence::Backspace) ||
             (key.key() == Qt::Key_Backspace && !key.modifiers().testFlag(Qt::ControlModifier)))
        deleteOrBackspace(false, false);
    // Every Enter is a line break, which in the memory box ends a record.
    else if (isEnter(key))
        replaceSelection(QStringLiteral("\n"), Kind::other);
    else if (isTypedText(key))
        replaceSelection(withLineFeeds(key.text()), Kind::typing);
    else
        return false;
    return true;
}

bool MemoryBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (isEditingKey(key)) {
            key.accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void MemoryBox::keyPressEvent(QKeyEvent* event) {
    if (handleKey(*event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void MemoryBox::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        replaceSelection(withLineFeeds(event->commitString()), Kind::typing);
    event->accept();
}

QVariant MemoryBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    const qsizetype line = cursorLine();
    const qsizetype start = lines_.lineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(cursor_ - start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp<qsizetype>(anchor_ - start, 0, lines_.lineLength(line)));
    case Qt::ImSurroundingText:
        return lines_.line(line);
    case Qt::ImCurrentSelection:
        return lines_.lineOf(anchor_) == line ? selectedText() : QString();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void MemoryBox::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qsizetype first = firstVisibleLine();
    const qsizetype from =
        std::min(lineCount() - 1, first + std::max(0, area.top() - kMargin) / lineHeight_);
    const qsizetype to =
        std::min(lineCount() - 1, first + std::max(0, area.bottom() - kMargin) / lineHeight_);
    const int scrolled = horizontalScrollBar()->value();
    const QPalette& colours = palette();
    const qsizetype selectedFrom = selectionStart();
    const qsizetype selectedTo = selectionEnd();
    const bool showCursor = cursorShown_ && hasFocus() && isEnabled();
    const qsizetype cursorLineNow = cursorLine();
    painter.setPen(colours.color(QPalette::Text));
    qreal widest = widest_;

    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    for (qsizetype line = from; line <= to; ++line) {
        const std::unique_ptr<QTextLayout> layout = layoutOf(line);
        const qsizetype start = lines_.lineStart(line);
        const qsizetype end = start + lines_.lineLength(line);
        const QPointF origin(kMargin - scrolled,
                             kMargin + static_cast<qreal>(line - first) * lineHeight_);
        const qreal width = layout->lineAt(0).naturalTextWidth();
        widest = std::max(widest, width);
        QList<QTextLayout::FormatRange> ranges;
        if (selectedFrom < end && selectedTo > start)
            ranges.push_back(
                {static_cast<int>(std::max(selectedFrom, start) - start),
                 static_cast<int>(std::min(selectedTo, end) - std::max(selectedFrom, start)),
                 selected});
        layout->draw(&painter, origin, ranges);
        // A selected line break shows as a little room after the line.
        if (selectedFrom <= end && selectedTo > end)
            painter.fillRect(QRectF(origin.x() + width, origin.y(),
                                    QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')),
                                    lineHeight_),
                             colours.brush(QPalette::Highlight));
        if (showCursor && line == cursorLineNow)
            layout->drawCursor(&painter, origin, static_cast<int>(cursor_ - start), 1);
    }
    painter.end();
    widenTo(widest);
}

void MemoryBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void MemoryBox::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

void MemoryBox::mousePressEvent(QMouseEvent* event) {
    const qsizetype position = positionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        moveTo(position, event->modifiers().testFlag(Qt::ShiftModifier));
        dragging_ = true;
        dragPoint_ = event->position().toPoint();
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!pasted.isEmpty()) {
            moveTo(position, false);
            insertPlainText(pasted);
        }
    } else if (event->button() == Qt::RightButton && !hasSelection()) {
        moveTo(position, false);
    }
    event->accept();
}

void MemoryBox::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton))
        return;
    dragPoint_ = event->position().toPoint();
    const QRect inside = viewport()->rect();
    if (inside.contains(dragPoint_))
        scrollTimer_.stop();
    else if (!scrollTimer_.isActive())
        scrollTimer_.start(kAutoScrollMs, this);
    moveTo(positionAt(dragPoint_), true);
}

void MemoryBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        scrollTimer_.stop();
        copyToSelectionClipboard();
    }
}

void MemoryBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint()));
    copyToSelectionClipboard();
}

void MemoryBox::autoScroll() {
    QScrollBar& vertical = *verticalScrollBar();
    if (dragPoint_.y() < 0)
        vertical.setValue(vertical.value() - 1);
    else if (dragPoint_.y() > viewport()->height())
        vertical.setValue(vertical.value() + 1);
    moveTo(positionAt(dragPoint_), true);
}

void MemoryBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                         auto&& run) {
        QAction* action = menu.addAction(withShortcut(text, key));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, run);
    };
    const bool canPaste = !QGuiApplication::clipboard()->text().isEmpty();
    add(QStringLiteral("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add(QStringLiteral("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    add(QStringLiteral("Cu&t"), QKeySequence::Cut, hasSelection(), [this] { cut(); });
    add(QStringLiteral("&Copy"), QKeySequence::Copy, hasSelection(), [this] { copy(); });
    add(QStringLiteral("&Paste"), QKeySequence::Paste, canPaste, [this] { paste(); });
    add(QStringLiteral("Delete"), QKeySequence::UnknownKey, hasSelection(),
        [this] { removeSelectedText(); });
    menu.addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, lines_.size() > 0,
        [this] { selectAll(); });
    menu.exec(event->globalPos());
}

void MemoryBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void MemoryBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void MemoryBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        cursorShown_ = !cursorShown_;
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == scrollTimer_.timerId()) {
        autoScroll();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void MemoryBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateMetrics();
        widest_ = 0;
        widenTo(longestLineWidth());
        updateScrollBars();
        viewport()->update();
    }
}

} // namespace ilvea
