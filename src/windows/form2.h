#pragma once
// The memory editor: memory.txt as plain text, one record per line, to edit,
// search, sort and save. It works on the file only, never on the conversation.

#include "knowledge/file_io.h"
#include "windows/memory_editor_load.h"

#include <QMainWindow>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QChar;
class QLabel;
class QPlainTextEdit;
class QSplitter;

namespace ilvea {

class MemoryBox;

class TForm2 : public QMainWindow {
public:
    TForm2();

    // Handlers, named after their component and event. Those that touch
    // memory.txt throw FileError naming it and then skip their remaining steps;
    // the window runs them from the event loop so the error report shows it.
    void FormActivate();
    // Key is the typed character; set to null it does not reach Memo2.
    void Memo2KeyPress(QChar& Key);
    void Memo2Click();
    void MenuItem1Click(); // "Sort"
    void MenuItem2Click(); // "Save and Exit"

    MemoryBox* Memo1; // the memory box
    QSplitter* Splitter1;
    QPlainTextEdit* Memo2; // the search box
    QAction* MenuItem1;
    QAction* MenuItem2;

    // 1-based position in the memory box's text where the next search starts;
    // a line break counts as one character, as in the box.
    qsizetype CURPOS = 1;

    // memory.txt from this size on is loaded aside: the program's windows go on
    // answering, the editor says it is loading, and its box takes no input
    // until the text is in.
    void setLoadAsideFrom(std::size_t bytes) { loadAsideFrom_ = bytes; }
    bool isLoading() const { return loader_.loading(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Answer { save, discard, cancel };
    // Asks whether closing saves the unsaved edits, discards them, or is cancelled.
    Answer askToSaveEdits();
    void loadMemoryBox();
    void startLoadingAside();
    void loadedAside(LoadedMemory loaded);
    // The box and the commands that change the file wait while a load runs aside.
    void showLoading(bool loading);
    // After a load: the caret at the end, as an activation leaves it.
    void finishActivation();
    void saveMemoryBox();
    // Remembers memory.txt as the box was last filled from it or saved to it.
    void rememberFile(std::size_t size, std::size_t hash);
    void rememberFile(std::size_t size, std::size_t hash, std::optional<FileIdentity> identity);
    // The lines added to the end of memory.txt since then (the main window
    // learns while the box keeps unsaved edits); empty when it was changed otherwise.
    std::string linesAddedSince() const;
    // Whether the box holds, unedited, what memory.txt holds now: then loading
    // it again would give the same box.
    bool boxHoldsTheFile() const;
    // The memory box's text with '\n' breaks, for the search and the save:
    // the box's own text, no copy.
    QStringView searchableText();

    bool byteOrderMark_ = false;
    bool fileKnown_ = false;
    // memory.txt as it was right after the box was filled from it or saved to it.
    std::optional<FileIdentity> fileIdentity_;
    std::size_t fileSize_ = 0;
    std::size_t fileHash_ = 0;
    // The box was filled from memory.txt or saved to it, and not emptied since.
    bool boxFromFile_ = false;
    // What a step over a large memory is doing, beside the menu.
    QLabel* status_ = nullptr;
    std::size_t loadAsideFrom_;
    MemoryLoadAside loader_;
    // Enter in the search box while the memory loaded: searched once it is in.
    bool searchHeld_ = false;
};

} // namespace ilvea
