#pragma once
// The memory editor's search, apart from the widgets. Texts hold one '\n' per
// line break, the way the text boxes count them, so a position found here is
// a cursor position of the memory box plus one.

#include <QString>
#include <QStringView>

namespace ilvea {

// 1-based position of the first occurrence of `what` in `text` that begins at
// or after position `from`: exact and case-sensitive. 0 when there is none,
// when `what` is empty or when `from` lies beyond the end of `text`.
qsizetype searchFrom(QStringView text, QStringView what, qsizetype from);

} // namespace ilvea
