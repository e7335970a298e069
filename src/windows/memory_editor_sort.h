#pragma once
// The memory editor's "Sort": memory.txt's entries in the locale's
// case-insensitive order, each entry only once.

#include <QStringView>
#include <cstddef>
#include <vector>

class QLocale;

namespace ilvea {

class RecordList;

// The order of `entries` by `locale`'s case-insensitive comparison, as indices
// into `entries`. Of entries that compare equal the first stays and the later
// ones are dropped, so all empty entries become one, which sorts first.
std::vector<std::size_t> sortedOrder(const std::vector<QStringView>& entries,
                                     const QLocale& locale);

// The entries of a text with '\n' breaks, as views into it, added to
// `entries`: a final line break adds no entry, nothing is trimmed.
void appendEntriesOf(QStringView text, std::vector<QStringView>& entries);

// The same on a record list. Entries keep their bytes.
RecordList sortedWithoutDuplicates(const RecordList& entries, const QLocale& locale);

} // namespace ilvea
