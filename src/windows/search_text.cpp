#include "windows/search_text.h"

namespace ilvea {

qsizetype searchFrom(QStringView text, QStringView what, qsizetype from) {
    if (what.isEmpty() || from > text.size())
        return 0;
    const qsizetype found = text.indexOf(what, from < 1 ? 0 : from - 1, Qt::CaseSensitive);
    return found < 0 ? 0 : found + 1;
}

} // namespace ilvea
