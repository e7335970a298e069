#pragma once
// The memory editor's "Sort": memory.txt's entries in the locale's
// case-insensitive order, each entry only once.

#include <filesystem>

class QLocale;

namespace ilvea {

class RecordList;

// Entries ordered by `locale`'s case-insensitive comparison. Of entries that
// compare equal the first stays and the later ones are dropped, so all empty
// lines become one empty entry, which sorts first. Entries keep their bytes.
RecordList sortedWithoutDuplicates(const RecordList& entries, const QLocale& locale);

// Sorts the file in place by the user's locale (atomic replace, byte-order
// mark kept). Throws FileError naming the path; on failure the file stays as it was.
void sortMemoryFile(const std::filesystem::path& file);

} // namespace ilvea
