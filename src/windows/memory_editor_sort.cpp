#include "windows/memory_editor_sort.h"

#include "knowledge/record_list.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace ilvea {

namespace {

// Below this many entries the threads cost more than they save.
constexpr std::size_t kEntriesPerThread = 20000;

QString textOf(std::string_view entry) {
    return QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

// Each entry's collation key, computed once instead of at every comparison;
// for a large memory on several threads, each with its own collator.
std::vector<std::optional<QCollatorSortKey>> sortKeysOf(const RecordList& entries,
                                                        const QLocale& locale) {
    std::vector<std::optional<QCollatorSortKey>> keys(entries.size());
    const auto fill = [&](std::size_t from, std::size_t to) {
        QCollator own(locale); // a collator is not shared between threads
        own.setCaseSensitivity(Qt::CaseInsensitive);
        for (std::size_t i = from; i < to; ++i)
            keys[i].emplace(own.sortKey(textOf(entries[i])));
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>(cores, entries.size() / kEntriesPerThread);
    if (threads <= 1) {
        fill(0, entries.size());
        return keys;
    }
    std::vector<std::thread> workers;
    const std::size_t step = (entries.size() + threads - 1) / threads;
    for (std::size_t from = step; from < entries.size(); from += step)
        workers.emplace_back(fill, from, std::min(from + step, entries.size()));
    fill(0, step);
    for (std::thread& worker : workers)
        worker.join();
    return keys;
}

// The entries' order as `compare` gives it, stable, and without the later ones
// of those that compare equal.
template <class Compare> RecordList sortedBy(const RecordList& entries, Compare compare) {
    // A stable sort keeps equal entries in file order, so the first of each run
    // is the one that came first in the file.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return compare(a, b) < 0; });

    RecordList sorted;
    sorted.setByteOrderMark(entries.hadByteOrderMark());
    const std::size_t* kept = nullptr;
    for (const std::size_t& index : order) {
        if (kept != nullptr && compare(*kept, index) == 0)
            continue;
        sorted.append(entries[index]);
        kept = &index;
    }
    return sorted;
}

} // namespace

RecordList sortedWithoutDuplicates(const RecordList& entries, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // The C locale compares without the collation library, and its keys would
    // not fold case; there every comparison goes through the collator.
    if (locale.language() == QLocale::C) {
        std::vector<QString> texts;
        texts.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            texts.push_back(textOf(entries[i]));
        return sortedBy(entries, [&](std::size_t a, std::size_t b) {
            return collator.compare(texts[a], texts[b]);
        });
    }
    const std::vector<std::optional<QCollatorSortKey>> keys = sortKeysOf(entries, locale);
    return sortedBy(entries,
                    [&](std::size_t a, std::size_t b) { return keys[a]->compare(*keys[b]); });
}

void sortMemoryFile(const std::filesystem::path& file) {
    RecordList entries;
    entries.loadFromFile(file);
    sortedWithoutDuplicates(entries, QLocale()).saveToFile(file);
}

} // namespace ilvea
