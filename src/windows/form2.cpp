#include "windows/form2.h"

#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "windows/error_report.h"
#include "windows/memory_editor_sort.h"
#include "windows/memory_editor_text.h"
#include "windows/search_text.h"
#include "windows/side_window_activation.h"
#include "windows/text_box_style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextCursor>
#include <functional>

namespace ilvea {

namespace {

constexpr int kClientWidth = 774;
constexpr int kClientHeight = 474;
constexpr int kSplitterHeight = 10;
constexpr int kSearchBoxHeight = 70;

QPlainTextEdit* makeBox(QWidget* parent, const char* objectName, const QString& accessibleName,
                        QPlainTextEdit::LineWrapMode wrap) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(objectName));
    box->setAccessibleName(accessibleName);
    styleTextBox(*box, {.whiteBackground = true, .wrap = wrap});
    // Tab moves between the memory box and the search box instead of typing a tab.
    box->setTabChangesFocus(true);
    return box;
}

bool isEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

TForm2::TForm2() {
    setWindowTitle(QStringLiteral("Memory Editor"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterHeight);
    Splitter1->setChildrenCollapsible(false);

    Memo1 = makeBox(Splitter1, "Memo1", QStringLiteral("Memory"), QPlainTextEdit::NoWrap);
    Memo2 = makeBox(Splitter1, "Memo2", QStringLiteral("Search"), QPlainTextEdit::WidgetWidth);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(Memo2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({kClientHeight - kSplitterHeight - kSearchBoxHeight, kSearchBoxHeight});
    setCentralWidget(Splitter1);

    // Two commands right on the menu bar, no submenus; kept inside the window
    // so that they show on every desktop.
    menuBar()->setNativeMenuBar(false);
    MenuItem1 = menuBar()->addAction(QStringLiteral("Sort"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem2 = menuBar()->addAction(QStringLiteral("Save and Exit"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    // Queued: a command runs from the event loop once the menu bar is done with
    // the click, so an error report's dialog does not open inside the menu bar.
    connect(
        MenuItem1, &QAction::triggered, this,
        [this] { runReportingErrors([this] { MenuItem1Click(); }); }, Qt::QueuedConnection);
    connect(
        MenuItem2, &QAction::triggered, this,
        [this] { runReportingErrors([this] { MenuItem2Click(); }); }, Qt::QueuedConnection);

    Memo1->installEventFilter(this);
    Memo2->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);

    new SideWindowActivation(*this, [this] { FormActivate(); });

    move(246, 154);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

void TForm2::FormActivate() {
    // Unsaved edits survive the user's visit to another window.
    if (!Memo1->document()->isModified()) {
        loadMemoryBox();
        Memo1->moveCursor(QTextCursor::End);
        Memo1->setFocus(Qt::OtherFocusReason);
    }
    CURPOS = 1;
}

void TForm2::Memo2KeyPress(QChar& Key) {
    if (Key != QLatin1Char('\r'))
        return;
    Key = QChar();
    const QString what = boxText(*Memo2->document());
    const qsizetype p = searchFrom(boxText(*Memo1->document()), what, CURPOS);
    if (p == 0)
        return;
    QTextCursor hit(Memo1->document());
    hit.setPosition(static_cast<int>(p - 1));
    hit.setPosition(static_cast<int>(p - 1 + what.size()), QTextCursor::KeepAnchor);
    Memo1->setTextCursor(hit);
    Memo1->ensureCursorVisible();
    Memo1->setFocus(Qt::OtherFocusReason);
    CURPOS = p + 1;
}

void TForm2::Memo2Click() {
    CURPOS = 1;
}

void TForm2::MenuItem1Click() {
    saveMemoryBox();
    sortMemoryFile(dataFile(kMemoryFile));
    loadMemoryBox();
}

void TForm2::MenuItem2Click() {
    saveMemoryBox();
    close();
}

void TForm2::loadMemoryBox() {
    // Read first: when the file cannot be read the box keeps its text.
    const std::string bytes = readFileBytes(dataFile(kMemoryFile));
    MemoryText memory = decodeMemoryFile(bytes);
    Memo1->setPlainText(memory.text);
    byteOrderMark_ = memory.byteOrderMark;
    rememberFile(bytes);
}

void TForm2::rememberFile(std::string_view fileBytes) {
    fileKnown_ = true;
    fileSize_ = fileBytes.size();
    fileHash_ = std::hash<std::string_view>()(fileBytes);
}

std::string TForm2::linesAddedSince() const {
    std::string now;
    try {
        now = readFileBytes(dataFile(kMemoryFile));
    } catch (const FileError&) {
        return {}; // gone or unreadable: nothing of it to keep
    }
    // Learnt lines come whole, each ended by its line break.
    if (!fileKnown_ || now.size() <= fileSize_ || now.back() != '\n' ||
        std::hash<std::string_view>()(std::string_view(now).substr(0, fileSize_)) != fileHash_)
        return {};
    return now.substr(fileSize_);
}

void TForm2::saveMemoryBox() {
    std::string bytes = encodeMemoryFile(boxText(*Memo1->document()), byteOrderMark_);
    // What the conversation learnt while the box held unsaved edits goes after them.
    if (const std::string added = linesAddedSince(); !added.empty()) {
        if (!bytes.empty() && bytes.back() != '\n')
            bytes.append("\r\n");
        bytes.append(added);
    }
    writeFileAtomically(dataFile(kMemoryFile), bytes);
    rememberFile(bytes);
    Memo1->document()->setModified(false);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == Memo2) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!key.text().isEmpty()) {
            QChar typed = isEnter(key) ? QChar(QLatin1Char('\r')) : key.text().front();
            Memo2KeyPress(typed);
            return typed.isNull();
        }
    } else if (event->type() == QEvent::KeyPress && watched == Memo1) {
        // Shift+Enter would put an invisible line separator inside the record;
        // in the memory box every visible line break is a record boundary.
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (isEnter(key) && key.modifiers().testFlag(Qt::ShiftModifier)) {
            Memo1->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == Memo2->viewport()) {
        if (static_cast<const QMouseEvent&>(*event).button() == Qt::LeftButton)
            Memo2Click();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // Closing drops unsaved edits: the next showing reloads memory.txt.
    Memo1->document()->setModified(false);
    QMainWindow::closeEvent(event);
}

} // namespace ilvea
