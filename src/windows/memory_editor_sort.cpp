#include "windows/memory_editor_sort.h"

#include "knowledge/background_thread.h"
#include "knowledge/record_list.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace ilvea {

namespace {

// Below this many entries a thread costs more than it saves.
constexpr std::size_t kEntriesPerThread = 20000;
// Characters of each entry kept beside it for the C locale's comparisons.
constexpr int kPrefixUnits = 8;

// The C locale compares without the collation library, code unit by code
// unit with case folded; what QCollator does there, with ASCII folded inline.
int compareFolded(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            // Equal so far and no surrogate before: the rest decides alone.
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// An entry as the sort moves it: its text and its place among the entries,
// and for the C locale some of its characters folded, one 16-bit unit each,
// the first in the highest bits and 0 after the exact ones. Those decide
// most comparisons without reading the text, which lies all over memory.
struct SortEntry {
    std::uint64_t prefix[2] = {0, 0};
    QStringView text;
    std::size_t index = 0;
    // How many units of the prefix are exact: the text's end, a NUL and a
    // surrogate pair are left to the text.
    int exact = 0;
};

QStringView tail(const SortEntry& entry, qsizetype depth) {
    return entry.text.sliced(std::min(depth, entry.text.size()));
}

// The prefix of the units from `depth` on.
void foldPrefix(SortEntry& entry, qsizetype depth) {
    entry.prefix[0] = entry.prefix[1] = 0;
    entry.exact = 0;
    for (int unit = 0; unit < kPrefixUnits && depth + unit < entry.text.size(); ++unit) {
        const char16_t c = entry.text[depth + unit].unicode();
        if (c == 0 || QChar::isSurrogate(c))
            break;
        const std::uint64_t folded = QChar::toCaseFolded(char32_t{c});
        entry.prefix[unit / 4] |= folded << (16 * (3 - unit % 4));
        entry.exact = unit + 1;
    }
}

bool samePrefix(const SortEntry& a, const SortEntry& b) {
    return a.prefix[0] == b.prefix[0] && a.prefix[1] == b.prefix[1];
}

// The C locale's order of entries whose first `depth` units are equal, by
// their prefixes from there; entries whose prefixes are equal and exact come
// out equal, for a round on the units after them. The rest is left to the text.
int comparePrefixes(const SortEntry& a, const SortEntry& b, qsizetype depth) {
    for (int word = 0; word < 2; ++word) {
        const std::uint64_t differ = a.prefix[word] ^ b.prefix[word];
        if (differ == 0)
            continue;
        const int unit = word * 4 + (3 - (63 - std::countl_zero(differ)) / 16);
        if (unit < std::min(a.exact, b.exact))
            return a.prefix[word] < b.prefix[word] ? -1 : 1;
        return compareFolded(tail(a, depth), tail(b, depth));
    }
    if (a.exact == kPrefixUnits && b.exact == kPrefixUnits)
        return 0;
    return compareFolded(tail(a, depth), tail(b, depth));
}

// The C locale's order of the whole entries, from prefixes taken at depth 0.
int compareC(const SortEntry& a, const SortEntry& b) {
    const int order = comparePrefixes(a, b, 0);
    return order != 0 ? order : compareFolded(a.text, b.text);
}

// Sorts entries[from, to) a prefix of kPrefixUnits units at a time: each round
// sets the prefix of every entry from `depth` on (`prefixAt`) and sorts them by
// `less`; the entries whose exact prefix the group's first shares (`sameGroup`)
// go one round deeper, and between the others the order is final. `boundary(j,
// depth)` is told of each entry j that begins a new group in a round.
template <class PrefixAt, class Less, class SameGroup, class Boundary>
void sortInRounds(std::vector<SortEntry>& entries, std::size_t from, std::size_t to,
                  const PrefixAt& prefixAt, const Less& less, const SameGroup& sameGroup,
                  const Boundary& boundary) {
    struct Round {
        std::size_t from, to;
        qsizetype depth;
    };
    std::vector<Round> rounds{{from, to, 0}};
    while (!rounds.empty()) {
        const Round round = rounds.back();
        rounds.pop_back();
        const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(round.from);
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(round.to);
        for (auto entry = begin; entry != end; ++entry)
            prefixAt(*entry, round.depth);
        std::sort(begin, end,
                  [&](const SortEntry& a, const SortEntry& b) { return less(a, b, round.depth); });
        for (std::size_t i = round.from; i < round.to;) {
            std::size_t j = i + 1;
            if (entries[i].exact == kPrefixUnits)
                while (j < round.to && sameGroup(entries[i], entries[j]))
                    ++j;
            if (j - i > 1)
                rounds.push_back({i, j, round.depth + kPrefixUnits});
            if (j < round.to)
                boundary(j, round.depth);
            i = j;
        }
    }
}

// Sorts entries[from, to) stably in the C locale's order a prefix at a time:
// each round reads every text once, and only entries still equal go on to
// the next, instead of each comparison reading two texts. Sets first[i] for
// i in (from, to) to whether entries[i] differs from entries[i - 1].
void sortByPrefixes(std::vector<SortEntry>& entries, std::size_t from, std::size_t to,
                    std::vector<char>& first) {
    sortInRounds(
        entries, from, to, foldPrefix,
        // Ties in their original order, as a stable sort would leave them, but
        // without its buffer of a copy of every entry.
        [](const SortEntry& a, const SortEntry& b, qsizetype depth) {
            const int order = comparePrefixes(a, b, depth);
            return order != 0 ? order < 0 : a.index < b.index;
        },
        // Equal texts have equal prefixes, so an entry differs from all of a
        // group it is not in.
        samePrefix,
        [&](std::size_t j, qsizetype depth) {
            first[j] = comparePrefixes(entries[j - 1], entries[j], depth) != 0;
        });
}

// Other locales: the collator's comparison reads both texts from their start,
// and entries share long beginnings. So the entries are first put in a
// guessed order, by prefixes as in the C locale but of each ASCII
// character's rank under the collator, and then sorted by the collator with a
// merge sort that takes the runs it finds: where the guess is right, that
// compares only neighbours.
using AsciiRanks = std::array<std::uint16_t, 128>;

AsciiRanks asciiRanks(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::array<char16_t, 128> characters;
    std::iota(characters.begin(), characters.end(), char16_t{0});
    const auto compare = [&](char16_t a, char16_t b) {
        return collator.compare(QStringView(&a, 1), QStringView(&b, 1));
    };
    std::stable_sort(characters.begin(), characters.end(),
                     [&](char16_t a, char16_t b) { return compare(a, b) < 0; });
    AsciiRanks ranks{};
    std::uint16_t rank = 1;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (i > 0 && compare(characters[i - 1], characters[i]) != 0)
            ++rank;
        ranks[characters[i]] = rank;
    }
    return ranks;
}

void guessPrefix(SortEntry& entry, qsizetype depth, const AsciiRanks& ranks) {
    entry.prefix[0] = entry.prefix[1] = 0;
    entry.exact = 0;
    for (int unit = 0; unit < kPrefixUnits && depth + unit < entry.text.size(); ++unit) {
        const char16_t c = entry.text[depth + unit].unicode();
        // Other characters after ASCII, roughly by code.
        const std::uint64_t guess = c < ranks.size() ? ranks[c] : 0x8000u | (c >> 1);
        entry.prefix[unit / 4] |= guess << (16 * (3 - unit % 4));
        entry.exact = unit + 1;
    }
}

// The guessed order: entries[from, to) by their ranks' prefixes a round at a
// time, stably.
void sortByGuess(std::vector<SortEntry>& entries, std::size_t from, std::size_t to,
                 const AsciiRanks& ranks) {
    sortInRounds(
        entries, from, to,
        [&](SortEntry& entry, qsizetype depth) { guessPrefix(entry, depth, ranks); },
        [](const SortEntry& a, const SortEntry& b, qsizetype) {
            for (int word = 0; word < 2; ++word)
                if (a.prefix[word] != b.prefix[word])
                    return a.prefix[word] < b.prefix[word];
            if (a.exact != b.exact)
                return a.exact < b.exact;
            return a.index <
                   b.index; // ties in their original order, without a stable sort's buffer
        },
        [](const SortEntry& a, const SortEntry& b) {
            return samePrefix(a, b) && b.exact == kPrefixUnits;
        },
        [](std::size_t, qsizetype) {});
}

// Sorts entries[from, to) by `less`, a strict total order, merging the
// ascending runs it finds.
template <class Less>
void mergeRuns(std::vector<SortEntry>& entries, std::size_t from, std::size_t to,
               const Less& less) {
    std::vector<std::size_t> runs{from};
    for (std::size_t i = from + 1; i < to; ++i)
        if (less(entries[i], entries[i - 1]))
            runs.push_back(i);
    runs.push_back(to);
    const auto at = [&](std::size_t i) { return entries.begin() + static_cast<std::ptrdiff_t>(i); };
    while (runs.size() > 2) {
        std::vector<std::size_t> merged{runs.front()};
        for (std::size_t run = 0; run + 1 < runs.size(); run += 2) {
            if (run + 2 < runs.size()) {
                std::inplace_merge(at(runs[run]), at(runs[run + 1]), at(runs[run + 2]), less);
                merged.push_back(runs[run + 2]);
            } else {
                merged.push_back(runs[run + 1]);
            }
        }
        runs = std::move(merged);
    }
}

// Compares entries by the locale, case-insensitively. One per thread: a
// collator is not shared between threads.
class EntryOrder {
public:
    explicit EntryOrder(const QLocale& locale)
        : collator_(locale), plain_(locale.language() == QLocale::C) {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
    }
    // For the C locale the entries' prefixes must be those at depth 0.
    int operator()(const SortEntry& a, const SortEntry& b) const {
        return plain_ ? compareC(a, b) : collator_.compare(a.text, b.text);
    }
    bool plain() const { return plain_; }

private:
    QCollator collator_;
    bool plain_;
};

std::size_t threadsFor(std::size_t entries) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min<std::size_t>(cores, entries / kEntriesPerThread));
}

// Runs run(part, from, to) for `parts` parts of [0, size), each on its own
// thread where one can be had, else on this one.
template <class Run> void inParts(std::size_t size, std::size_t parts, const Run& run) {
    std::vector<std::unique_ptr<BackgroundThread>> workers;
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t from = size * part / parts;
        const std::size_t to = size * (part + 1) / parts;
        workers.push_back(std::make_unique<BackgroundThread>());
        if (!workers.back()->start([&run, part, from, to] { run(part, from, to); }))
            run(part, from, to);
    }
    run(std::size_t{0}, std::size_t{0}, size / parts);
    for (const std::unique_ptr<BackgroundThread>& worker : workers)
        worker->join();
}

// Entries taken evenly for choosing where the buckets split, per bucket.
constexpr std::size_t kSamplesPerBucket = 256;

// Splits `entries` into `buckets` ranges of about equal size that
// follow each other in the locale's order, so that each can be sorted on its
// own thread and nothing needs merging. Returns the ranges' bounds.
std::vector<std::size_t> splitIntoBuckets(std::vector<SortEntry>& entries, std::size_t buckets,
                                          const QLocale& locale) {
    if (buckets <= 1)
        return {0, entries.size()};
    const EntryOrder compare(locale);
    const auto less = [&](const SortEntry& a, const SortEntry& b) { return compare(a, b) < 0; };
    std::vector<SortEntry> splitters;
    const std::size_t samples = std::min(entries.size(), kSamplesPerBucket * buckets);
    for (std::size_t i = 0; i < samples; ++i)
        splitters.push_back(entries[i * entries.size() / samples]);
    std::sort(splitters.begin(), splitters.end(), less);
    for (std::size_t bucket = 1; bucket < buckets; ++bucket)
        splitters[bucket - 1] = splitters[bucket * samples / buckets];
    splitters.resize(buckets - 1);

    // An entry's bucket: how many splitters it does not come before.
    std::vector<std::uint32_t> bucketOf(entries.size());
    inParts(entries.size(), buckets, [&](std::size_t, std::size_t from, std::size_t to) {
        const EntryOrder own(locale);
        for (std::size_t i = from; i < to; ++i) {
            std::uint32_t bucket = 0;
            while (bucket < splitters.size() && own(entries[i], splitters[bucket]) >= 0)
                ++bucket;
            bucketOf[i] = bucket;
        }
    });
    std::vector<std::size_t> bounds(buckets + 1, 0);
    for (const std::uint32_t bucket : bucketOf)
        ++bounds[bucket + 1];
    for (std::size_t bucket = 1; bucket <= buckets; ++bucket)
        bounds[bucket] += bounds[bucket - 1];
    // Each entry swapped straight into its bucket, instead of copying them all
    // into a second array: the order within a bucket does not matter, as the
    // bucket's sort breaks ties by the entries' places.
    std::vector<std::size_t> next(bounds.begin(), bounds.end() - 1);
    for (std::size_t bucket = 0; bucket < buckets; ++bucket)
        while (next[bucket] < bounds[bucket + 1]) {
            const std::size_t i = next[bucket];
            const std::uint32_t belongs = bucketOf[i];
            if (belongs == bucket) {
                ++next[bucket];
                continue;
            }
            const std::size_t j = next[belongs]++;
            std::swap(entries[i], entries[j]);
            std::swap(bucketOf[i], bucketOf[j]);
        }
    return bounds;
}

} // namespace

std::vector<std::size_t> sortedOrder(const std::vector<QStringView>& texts, const QLocale& locale) {
    std::vector<SortEntry> entries(texts.size());
    const std::size_t threads = threadsFor(entries.size());
    const bool plain = EntryOrder(locale).plain();
    inParts(entries.size(), threads, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            entries[i].text = texts[i];
            entries[i].index = i;
            if (plain)
                foldPrefix(entries[i], 0);
        }
    });
    // Ties are broken by the entries' places, so that the first of entries
    // that compare equal is the one that came first; that one is kept.
    const std::vector<std::size_t> bounds = splitIntoBuckets(entries, threads, locale);
    const AsciiRanks ranks = plain ? AsciiRanks{} : asciiRanks(locale);
    std::vector<char> first(entries.size(), 1);
    inParts(threads, threads, [&](std::size_t bucket, std::size_t, std::size_t) {
        const std::size_t from = bounds[bucket];
        const std::size_t to = bounds[bucket + 1];
        if (plain) {
            sortByPrefixes(entries, from, to, first);
            return;
        }
        sortByGuess(entries, from, to, ranks);
        // Entries that compare equal by their place: the order is then the
        // stable one whatever the guess was.
        const EntryOrder compare(locale);
        mergeRuns(entries, from, to, [&](const SortEntry& a, const SortEntry& b) {
            const int order = compare(a, b);
            return order != 0 ? order < 0 : a.index < b.index;
        });
        for (std::size_t i = from + 1; i < to; ++i)
            first[i] = compare(entries[i - 1], entries[i]) != 0;
    });
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (first[i])
            order.push_back(entries[i].index);
    return order;
}

void appendEntriesOf(QStringView text, std::vector<QStringView>& entries) {
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed;
        entries.push_back(text.sliced(start, end - start));
        start = end + 1;
    }
}

RecordList sortedWithoutDuplicates(const RecordList& entries, const QLocale& locale) {
    // Every entry decoded once into one text, compared where it lies.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        bytes += entries[i].size();
    QString text(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    std::vector<qsizetype> starts;
    starts.reserve(entries.size() + 1);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar* write = text.data();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        starts.push_back(write - text.constData());
        const std::string_view entry = entries[i];
        write = utf8.appendToBuffer(
            write, QByteArrayView(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    starts.push_back(write - text.constData());
    std::vector<QStringView> views;
    views.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        views.emplace_back(text.constData() + starts[i], starts[i + 1] - starts[i]);

    RecordList sorted;
    for (const std::size_t index : sortedOrder(views, locale))
        sorted.append(entries[index]);
    return sorted;
}

} // namespace ilvea
