#include "windows/form2.h"

#include "knowledge/another_writer.h"
#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"
#include "windows/error_report.h"
#include "windows/memory_editor_box.h"
#include "windows/memory_editor_sort.h"
#include "windows/memory_editor_text.h"
#include "windows/search_text.h"
#include "windows/side_window_activation.h"
#include "windows/text_box_style.h"
#include "windows/window_keys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextDocument>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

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
    styleTextBox(*box, {.wrap = wrap});
    return box;
}

// What the editor knows memory.txt began with: its size and ContentHash.
class HashedBytes final : public KnownBytes {
public:
    static_assert(ContentHash::kBlock == KnownBytes::kBlock);
    HashedBytes(std::uint64_t size, std::size_t hash) : size_(size), expected_(hash) {}
    std::uint64_t size() const override { return size_; }
    bool take(std::string_view block) override {
        hash_.add(block);
        return true;
    }
    bool same() const override { return hash_.value() == expected_; }

private:
    std::uint64_t size_;
    std::size_t expected_;
    ContentHash hash_;
};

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

// A memory this large takes long enough for a word on what is going on.
constexpr std::size_t kLargeMemoryBytes = 8u << 20;

// Says beside the menu what a long step is doing, until it ends however it ends.
class StepStatus {
public:
    StepStatus(QLabel& status, bool large, const QString& text) : status_(status) {
        if (!large)
            return;
        status_.setText(text);
        // Drawn now: the step keeps the event loop busy until it is done.
        status_.repaint();
    }
    ~StepStatus() { status_.clear(); }
    StepStatus(const StepStatus&) = delete;
    StepStatus& operator=(const StepStatus&) = delete;

private:
    QLabel& status_;
};

} // namespace

TForm2::TForm2() : loadAsideFrom_(kLargeMemoryBytes) {
    setWindowTitle(QStringLiteral("Memory Editor"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterHeight);
    Splitter1->setChildrenCollapsible(false);

    Memo1 = new MemoryBox(Splitter1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Memory"));
    styleTextFont(*Memo1, {});
    Memo2 = makeBox(Splitter1, "Memo2", QStringLiteral("Search"), QPlainTextEdit::WidgetWidth);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setPlaceholderText(QStringLiteral("Search"));
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(Memo2);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({kClientHeight - kSplitterHeight - kSearchBoxHeight, kSearchBoxHeight});
    setCentralWidget(Splitter1);

    // Two commands right on the menu bar, no submenus; kept inside the window
    // so that they show on every desktop.
    menuBar()->setNativeMenuBar(false);
    MenuItem1 = menuBar()->addAction(QStringLiteral("&Sort"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem2 = menuBar()->addAction(QStringLiteral("Save and E&xit"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    status_ = new QLabel(menuBar());
    status_->setObjectName(QStringLiteral("status"));
    // Laid out now, wide enough for every message: a step shows its message
    // without the event loop, which lays widgets out.
    status_->setMinimumWidth(
        status_->fontMetrics().horizontalAdvance(QStringLiteral("Loading... Sorting...")));
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    menuBar()->setCornerWidget(status_, Qt::TopRightCorner);
    // Queued: a command runs from the event loop once the menu bar is done with
    // the click, so an error report's dialog does not open inside the menu bar.
    connect(
        MenuItem1, &QAction::triggered, this,
        [this] { runReportingErrors([this] { MenuItem1Click(); }); }, Qt::QueuedConnection);
    connect(
        MenuItem2, &QAction::triggered, this,
        [this] { runReportingErrors([this] { MenuItem2Click(); }); }, Qt::QueuedConnection);

    Memo2->installEventFilter(this);
    Memo2->viewport()->installEventFilter(this);
    // Ctrl+F goes to the search box; like Tab, it leaves the search start alone.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this,
            [this] { Memo2->setFocus(Qt::ShortcutFocusReason); });
    closeOnEscape(*this);

    new SideWindowActivation(*this, [this] { FormActivate(); });

    move(246, 154);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

void TForm2::FormActivate() {
    CURPOS = 1;
    // A load under way ends the activation when its text is in.
    if (loader_.loading())
        return;
    // Unsaved edits survive the user's visit to another window.
    if (!Memo1->isModified()) {
        if (!boxHoldsTheFile())
            loadMemoryBox();
        if (!loader_.loading())
            finishActivation();
    }
}

void TForm2::finishActivation() {
    Memo1->moveCursorToEnd();
    Memo1->setFocus(Qt::OtherFocusReason);
}

void TForm2::Memo2KeyPress(QChar& Key) {
    if (Key != QLatin1Char('\r'))
        return;
    Key = QChar();
    if (loader_.loading()) {
        searchHeld_ = true;
        return;
    }
    const QString what = boxText(*Memo2->document());
    const qsizetype p = searchFrom(searchableText(), what, CURPOS);
    if (p == 0)
        return;
    // Selected and scrolled into view.
    Memo1->setSelection(p - 1, p - 1 + what.size());
    Memo1->setFocus(Qt::OtherFocusReason);
    CURPOS = p + 1;
}

void TForm2::Memo2Click() {
    CURPOS = 1;
}

void TForm2::MenuItem1Click() {
    if (loader_.loading())
        return; // its menu item is disabled meanwhile
    const BusyCursor busy;
    const StepStatus status(*status_,
                            fileSize_ >= kLargeMemoryBytes ||
                                static_cast<std::size_t>(Memo1->characterCount()) >=
                                    kLargeMemoryBytes,
                            QStringLiteral("Sorting..."));
    // What "Save and Exit" would write, the box and the lines learnt meanwhile,
    // is sorted where it lies and written once.
    const std::string added = linesAddedSince();
    QString addedText = QString::fromUtf8(added.data(), static_cast<qsizetype>(added.size()));
    addedText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    addedText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::vector<QStringView> entries;
    appendEntriesOf(Memo1->text(), entries);
    appendEntriesOf(addedText, entries);
    writeEntries(dataFile(kMemoryFile), entries, sortedOrder(entries, QLocale()), byteOrderMark_);
    std::vector<QStringView>().swap(entries);
    // The box shows the sorted file, read again. Its old text goes first: the
    // two are never held at once.
    Memo1->clear();
    boxFromFile_ = false;
    MemoryFile sorted = readMemoryFile(dataFile(kMemoryFile));
    rememberFile(sorted.size, sorted.hash);
    Memo1->setText(std::move(sorted.text.buffer), sorted.text.length);
    byteOrderMark_ = sorted.text.byteOrderMark;
    boxFromFile_ = true;
}

void TForm2::MenuItem2Click() {
    if (loader_.loading())
        return; // its menu item is disabled meanwhile
    saveMemoryBox();
    close();
}

void TForm2::loadMemoryBox() {
    std::error_code error;
    const auto size = std::filesystem::file_size(dataFile(kMemoryFile), error);
    if (!error && size >= loadAsideFrom_) {
        startLoadingAside();
        return;
    }
    const BusyCursor busy;
    const StepStatus status(*status_, !error && size >= kLargeMemoryBytes,
                            QStringLiteral("Loading..."));
    // Read first: when the file cannot be read the box keeps its text.
    MemoryFile file = readMemoryFile(dataFile(kMemoryFile));
    rememberFile(file.size, file.hash);
    Memo1->setText(std::move(file.text.buffer), file.text.length);
    byteOrderMark_ = file.text.byteOrderMark;
    boxFromFile_ = true;
}

void TForm2::startLoadingAside() {
    showLoading(true);
    loader_.start(dataFile(kMemoryFile), *this, [this](LoadedMemory loaded) {
        runReportingErrors([&] { loadedAside(std::move(loaded)); });
    });
}

void TForm2::loadedAside(LoadedMemory loaded) {
    showLoading(false);
    const bool search = std::exchange(searchHeld_, false);
    // As a load at once: when the file cannot be read the box keeps its text.
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    rememberFile(loaded.size, loaded.hash, loaded.identity);
    Memo1->setText(std::move(loaded.lines));
    byteOrderMark_ = loaded.byteOrderMark;
    boxFromFile_ = true;
    finishActivation();
    if (search) {
        QChar enter(QLatin1Char('\r'));
        Memo2KeyPress(enter);
    }
}

void TForm2::showLoading(bool loading) {
    // Disabled rather than read-only: no key, paste or drop reaches the old
    // text while the new one is read, and the greyed box shows it is waiting.
    Memo1->setEnabled(!loading);
    MenuItem1->setEnabled(!loading);
    MenuItem2->setEnabled(!loading);
    if (loading) {
        status_->setText(QStringLiteral("Loading..."));
        setCursor(Qt::BusyCursor);
    } else {
        status_->clear();
        unsetCursor();
    }
}

bool TForm2::boxHoldsTheFile() const {
    if (!boxFromFile_ || !fileKnown_ || Memo1->isModified())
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
    HashedBytes known(fileSize_, fileHash_);
    try {
        const std::optional<FileNow> now = fileNowAgainst(dataFile(kMemoryFile), &known);
        return now && now->onlyAddedTo && now->file.size == fileSize_;
    } catch (const FileError&) {
        return false; // the load reports it
    }
}

QStringView TForm2::searchableText() {
    return Memo1->text();
}

void TForm2::rememberFile(std::size_t size, std::size_t hash) {
    rememberFile(size, hash, identityOfFile(dataFile(kMemoryFile)));
}

void TForm2::rememberFile(std::size_t size, std::size_t hash,
                          std::optional<FileIdentity> identity) {
    fileIdentity_ = identity;
    fileKnown_ = true;
    fileSize_ = size;
    fileHash_ = hash;
}

std::string TForm2::linesAddedSince() const {
    // Not grown: nothing was added, and the file need not be read.
    std::error_code error;
    const auto size = std::filesystem::file_size(dataFile(kMemoryFile), error);
    if (!fileKnown_ || error || size <= fileSize_)
        return {};
    HashedBytes known(fileSize_, fileHash_);
    std::optional<FileNow> now;
    try {
        now = fileNowAgainst(dataFile(kMemoryFile), &known, true);
    } catch (const FileError&) {
        return {}; // gone or unreadable: nothing of it to keep
    }
    // Learnt lines come whole, each ended by its line break.
    if (!now || !now->onlyAddedTo || now->file.size <= fileSize_ || now->last != '\n')
        return {};
    return std::move(now->added);
}

void TForm2::saveMemoryBox() {
    const BusyCursor busy;
    // What the conversation learnt while the box held unsaved edits goes after them.
    const std::string added = linesAddedSince();
    const QStringView text = searchableText();
    std::string after;
    if (!added.empty()) {
        // The learnt lines start a line of their own.
        if ((byteOrderMark_ || !text.isEmpty()) && !text.endsWith(QLatin1Char('\n')))
            after = "\r\n";
        after += added;
    }
    const WrittenFile written = writeMemoryFile(dataFile(kMemoryFile), text, byteOrderMark_, after);
    rememberFile(written.size, written.hash);
    Memo1->setModified(false);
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
    } else if (event->type() == QEvent::MouseButtonPress && watched == Memo2->viewport()) {
        if (static_cast<const QMouseEvent&>(*event).button() == Qt::LeftButton)
            Memo2Click();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm2::closeEvent(QCloseEvent* event) {
    if (Memo1->isModified()) {
        switch (askToSaveEdits()) {
        case Answer::save:
            // As "Save and Exit"; a failed save is reported and the window stays.
            if (!runReportingErrors([this] {
                    saveMemoryBox();
                    QCoreApplication::processEvents();
                })) {
                event->ignore();
                return;
            }
            break;
        case Answer::discard:
            break;
        case Answer::cancel:
            event->ignore();
            return;
        }
    }
    // Closing drops unsaved edits: the next showing reloads memory.txt.
    Memo1->setModified(false);
    QMainWindow::closeEvent(event);
}

TForm2::Answer TForm2::askToSaveEdits() {
    QMessageBox question(QMessageBox::Question, windowTitle(),
                         QStringLiteral("The memory has unsaved changes. Save them?"),
                         QMessageBox::NoButton, this);
    QPushButton* save = question.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard =
        question.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = question.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    question.setDefaultButton(save);
    question.setEscapeButton(cancel);
    question.exec();
    if (question.clickedButton() == save)
        return Answer::save;
    if (question.clickedButton() == discard)
        return Answer::discard;
    return Answer::cancel;
}

void TForm2::hideEvent(QHideEvent* event) {
    // A hidden editor without unsaved edits gives its text back; the next
    // activation loads memory.txt anyway. Minimizing is left alone.
    if (!event->spontaneous() && !Memo1->isModified()) {
        if (loader_.loading()) {
            loader_.abandon();
            showLoading(false);
            searchHeld_ = false;
        }
        Memo1->clear();
        boxFromFile_ = false;
    }
    QMainWindow::hideEvent(event);
}

} // namespace ilvea
