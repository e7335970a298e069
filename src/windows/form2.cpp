#include "windows/form2.h"

#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"
#include "windows/error_report.h"
#include "windows/memory_editor_sort.h"
#include "windows/memory_editor_text.h"
#include "windows/search_text.h"
#include "windows/side_window_activation.h"
#include "windows/text_box_style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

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

// The wait cursor while a step over the whole memory runs; restored however it ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Whether the box, given `text` (with '\n' breaks), holds exactly that text line
// by line: these characters would also start a new line in it.
bool splitsOnlyAtLineFeeds(const QString& text) {
    for (const QChar c : text)
        if (c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1) ||
            c == QLatin1Char('\r'))
            return false;
    return true;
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

    // Any change to the box, typed or loaded, makes the search take its text again.
    connect(Memo1->document(), &QTextDocument::contentsChange, this,
            [this](int position, int /*removed*/, int /*added*/) {
                if (searchTextChangedFrom_ == kSearchTextCurrent ||
                    position < searchTextChangedFrom_)
                    searchTextChangedFrom_ = position;
            });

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
        if (!boxHoldsTheFile())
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
    const qsizetype p = searchFrom(searchableText(), what, CURPOS);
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
    const BusyCursor busy;
    saveMemoryBox();
    sortMemoryFile(dataFile(kMemoryFile));
    loadMemoryBox();
}

void TForm2::MenuItem2Click() {
    saveMemoryBox();
    close();
}

void TForm2::loadMemoryBox() {
    const BusyCursor busy;
    // Read first: when the file cannot be read the box keeps its text.
    const std::string bytes = readFileBytes(dataFile(kMemoryFile));
    MemoryText memory = decodeMemoryFile(bytes);
    Memo1->setPlainText(memory.text);
    byteOrderMark_ = memory.byteOrderMark;
    rememberFile(bytes);
    boxFromFile_ = true;
    // The loaded text is the search's text as it stands, unless the box broke
    // some of its lines where the text has no line feed.
    if (splitsOnlyAtLineFeeds(memory.text)) {
        searchText_ = std::move(memory.text);
        searchTextChangedFrom_ = kSearchTextCurrent;
    }
}

bool TForm2::boxHoldsTheFile() const {
    if (!boxFromFile_ || !fileKnown_ || Memo1->document()->isModified())
        return false;
    // The same file, size and time stamps as when the box was filled or saved:
    // not written since (the main window trusts memory.txt the same way).
    if (fileIdentity_ && identityOfFile(dataFile(kMemoryFile)) == fileIdentity_)
        return true;
    std::error_code error;
    const auto size = std::filesystem::file_size(dataFile(kMemoryFile), error);
    if (error || size != fileSize_)
        return false;
    // Same size: the bytes tell, as the time stamps may not change between two
    // quick writes.
    std::string now;
    try {
        now = readFileBytes(dataFile(kMemoryFile));
    } catch (const FileError&) {
        return false; // the load reports it
    }
    return now.size() == fileSize_ && std::hash<std::string_view>()(now) == fileHash_;
}

const QString& TForm2::searchableText() {
    if (searchTextChangedFrom_ == kSearchTextCurrent)
        return searchText_;
    const QTextDocument& document = *Memo1->document();
    // Lines before the first change are as they were: their text and breaks
    // come before the changed line's start in the box and in the copy alike.
    QTextBlock block = document.findBlock(static_cast<int>(searchTextChangedFrom_));
    if (!block.isValid())
        block = document.lastBlock();
    if (searchTextChangedFrom_ == 0 || block.position() > searchText_.size()) {
        const BusyCursor busy;
        searchText_ = boxText(document);
    } else {
        searchText_.truncate(block.position());
        for (QTextBlock line = block; line.isValid(); line = line.next()) {
            if (line != block)
                searchText_ += QLatin1Char('\n');
            searchText_ += line.text();
        }
    }
    searchTextChangedFrom_ = kSearchTextCurrent;
    return searchText_;
}

void TForm2::rememberFile(std::string_view fileBytes) {
    fileIdentity_ = identityOfFile(dataFile(kMemoryFile));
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
    const BusyCursor busy;
    std::string bytes = encodeMemoryFile(searchableText(), byteOrderMark_);
    // What the conversation learnt while the box held unsaved edits goes after them.
    const std::string added = linesAddedSince();
    if (!added.empty()) {
        if (!bytes.empty() && bytes.back() != '\n')
            bytes.append("\r\n");
        bytes.append(added);
    }
    writeFileAtomically(dataFile(kMemoryFile), bytes);
    rememberFile(bytes);
    Memo1->document()->setModified(false);
    // With lines learnt meanwhile the file holds more than the box.
    boxFromFile_ = added.empty();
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

void TForm2::hideEvent(QHideEvent* event) {
    // A hidden editor without unsaved edits gives its text back; the next
    // activation loads memory.txt anyway. Minimizing is left alone.
    if (!event->spontaneous() && !Memo1->document()->isModified()) {
        Memo1->clear();
        Memo1->document()->setModified(false);
        boxFromFile_ = false;
        searchText_ = QString();
        searchTextChangedFrom_ = 0;
    }
    QMainWindow::hideEvent(event);
}

} // namespace ilvea
