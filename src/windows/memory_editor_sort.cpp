#include "windows/memory_editor_sort.h"

#include "knowledge/record_list.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>
#include <vector>

namespace ilvea {

RecordList sortedWithoutDuplicates(const RecordList& entries, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    std::vector<QString> texts;
    texts.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view entry = entries[i];
        texts.push_back(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    }

    // A stable sort keeps equal entries in file order, so the first of each run
    // is the one that came first in the file.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return collator.compare(texts[a], texts[b]) < 0;
    });

    RecordList sorted;
    sorted.setByteOrderMark(entries.hadByteOrderMark());
    const std::size_t* kept = nullptr;
    for (const std::size_t& index : order) {
        if (kept != nullptr && collator.compare(texts[*kept], texts[index]) == 0)
            continue;
        sorted.append(entries[index]);
        kept = &index;
    }
    return sorted;
}

void sortMemoryFile(const std::filesystem::path& file) {
    RecordList entries;
    entries.loadFromFile(file);
    sortedWithoutDuplicates(entries, QLocale()).saveToFile(file);
}

} // namespace ilvea
