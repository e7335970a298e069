#pragma once
// Appends that a crash cannot leave half done. Before bytes are added to a file,
// a small journal beside it records where the file ended; it is removed once
// they are in. A journal found at the next start means the append was cut off:
// the complete lines it added stay, a partial last line is removed.

#include "knowledge/file_io.h"

#include <filesystem>

namespace ilvea {

// Where the journal of appends to `target` lies: ".<name>.appending" beside it.
std::filesystem::path appendJournalPath(const std::filesystem::path& target);

class AppendJournal {
public:
    // Records that `target`, now `before`, is about to grow. Best effort: a
    // journal that cannot be written only loses the repair after a crash.
    AppendJournal(const std::filesystem::path& target, const FileIdentity& before);
    ~AppendJournal();
    AppendJournal(const AppendJournal&) = delete;
    AppendJournal& operator=(const AppendJournal&) = delete;

private:
    std::filesystem::path journal_;
};

// Finishes what an interrupted append left: cuts `target` back to its last
// complete line within what was being added, and removes the journal. Returns
// whether bytes were cut. Does nothing without a journal; a journal about another
// file (replaced since) is only removed.
bool repairInterruptedAppend(const std::filesystem::path& target);

} // namespace ilvea
