#include "search/word_count_walk.h"

#include "search/score_rule.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilvea::scoring {

namespace {

// Records are counted in runs of this many 64-record words, so that the bit
// planes of a run stay in the processor's first-level cache.
constexpr std::size_t kRunWords = 512;
constexpr std::int32_t kSubjectPoints = score_rule::kFullSubjectBonus;
constexpr std::int32_t kMarkerPoints = score_rule::kMarkerBonus;
constexpr std::int32_t kWordPoints = score_rule::kPointsPerWord;

// Per 64 records, a count in bit planes: bit b of plane p is bit p of the count
// of record b.
class BitPlaneCounts {
public:
    explicit BitPlaneCounts(std::size_t planes) : planes_(planes), bits_(planes * kRunWords) {}

    void clear() { std::fill(bits_.begin(), bits_.end(), 0); }

    // Adds 2^plane to the count of every record whose bit is set in `x`.
    void add(std::size_t word, std::uint64_t x, std::size_t plane = 0) {
        for (std::size_t p = plane; p < planes_ && x != 0; ++p) {
            std::uint64_t& plane = bits_[p * kRunWords + word];
            const std::uint64_t carry = plane & x;
            plane ^= x;
            x = carry;
        }
    }

    // The records whose count is at least `least`.
    std::uint64_t atLeast(std::size_t word, std::uint32_t least) const {
        if (least >> planes_)
            return 0;
        std::uint64_t above = 0;
        std::uint64_t equal = ~std::uint64_t{0};
        for (std::size_t p = planes_; p-- > 0;) {
            const std::uint64_t plane = bits_[p * kRunWords + word];
            if ((least >> p) & 1) {
                equal &= plane;
            } else {
                above |= equal & plane;
                equal &= ~plane;
            }
        }
        return above | equal;
    }

    std::uint32_t countOf(std::size_t word, unsigned bit) const {
        std::uint32_t count = 0;
        for (std::size_t p = 0; p < planes_; ++p)
            count |= static_cast<std::uint32_t>((bits_[p * kRunWords + word] >> bit) & 1) << p;
        return count;
    }

private:
    std::size_t planes_;
    std::vector<std::uint64_t> bits_;
};

// The records of a sorted list as bits, one run at a time, filled only when a run
// needs them.
class RunBits {
public:
    explicit RunBits(std::span<const std::uint32_t> records, std::uint32_t first)
        : records_(records), bits_(kRunWords, 0),
          at_(static_cast<std::size_t>(std::lower_bound(records.begin(), records.end(), first) -
                                       records.begin())) {}

    void startRun(std::size_t runStart, std::size_t runEnd) {
        runStart_ = runStart;
        runEnd_ = runEnd;
        filled_ = false;
    }

    std::uint64_t at(std::size_t word) {
        if (records_.empty())
            return 0;
        if (!filled_)
            fill();
        return bits_[word - runStart_];
    }

private:
    void fill() {
        std::fill(bits_.begin(), bits_.end(), 0);
        const std::span<const std::uint32_t> list = records_;
        for (; at_ < list.size() && (list[at_] >> 6) < runEnd_; ++at_)
            if ((list[at_] >> 6) >= runStart_)
                bits_[(list[at_] >> 6) - runStart_] |= std::uint64_t{1} << (list[at_] & 63);
        filled_ = true;
    }

    std::span<const std::uint32_t> records_;
    std::vector<std::uint64_t> bits_;
    std::size_t at_ = 0;
    std::size_t runStart_ = 0, runEnd_ = 0;
    bool filled_ = false;
};

// The fewest matched words (at least one) with which `points` more are reached.
std::uint32_t wordsFor(std::int32_t points) {
    return points <= kWordPoints
               ? 1u
               : static_cast<std::uint32_t>((points + kWordPoints - 1) / kWordPoints);
}

// Which of 64 records have a question text whose length is within the tolerance
// of the input's, so that they lose no points for it.
class NearLengths {
public:
    NearLengths(const ScoreIndex& index, std::size_t inputLength)
        : index_(index), inputLength_(inputLength), count_(index.indexedCount()),
          low_(inputLength > 0 ? inputLength - 1 : 0), high_(inputLength + 1) {}

    // Those of `asked` (records of 64-record word `word`) that are near.
    std::uint64_t mask(std::size_t word, std::uint64_t asked) const {
        const std::size_t base = word << 6;
        if (high_ < ScoreIndex::kLongQuestion && base + 64 <= count_)
            return asked & codesInRange(index_.lengthCodes() + base);
        std::uint64_t near = 0;
        for (std::uint64_t left = asked; left != 0; left &= left - 1) {
            const auto bit = static_cast<unsigned>(std::countr_zero(left));
            if (score_rule::lengthPenalty(inputLength_, index_.questionLength(base | bit)) == 0)
                near |= std::uint64_t{1} << bit;
        }
        return near;
    }

private:
    // A bit for each of 64 length codes that lies in [low_, high_].
    std::uint64_t codesInRange(const std::uint8_t* codes) const {
        std::uint64_t near = 0;
#if defined(__SSE2__)
        const __m128i low = _mm_set1_epi8(static_cast<char>(low_));
        const __m128i span = _mm_set1_epi8(static_cast<char>(high_ - low_));
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 16 * k));
            const __m128i above = _mm_sub_epi8(x, low);
            const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(above, span), above);
            near |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(in)))
                    << (16 * k);
        }
#else
        for (unsigned k = 0; k < 64; ++k)
            if (codes[k] >= low_ && codes[k] <= high_)
                near |= std::uint64_t{1} << k;
#endif
        return near;
    }

    const ScoreIndex& index_;
    std::size_t inputLength_;
    std::size_t count_;
    std::size_t low_, high_;
};

} // namespace

void scoreByWordCounts(const std::vector<Cursor>& words,
                       std::span<const std::uint32_t> subjectRecords,
                       std::span<const std::uint32_t> markedRecords, std::uint32_t first,
                       std::uint32_t end, std::int32_t floor, const ScoreIndex& index,
                       std::size_t inputLength, BestRecords& best) {
    if (words.empty() || first >= end)
        return;
    std::uint32_t allUnits = 0;
    for (const Cursor& w : words)
        allUnits += static_cast<std::uint32_t>(w.points / kWordPoints);
    BitPlaneCounts counts(static_cast<std::size_t>(std::bit_width(allUnits)));
    RunBits subject(subjectRecords, first);
    RunBits marked(markedRecords, first);

    // Each bit table once per occurrence of its word in the input.
    std::vector<const std::uint64_t*> tables;
    for (const Cursor& w : words)
        if (w.bits)
            for (std::int32_t u = 0; u < w.points / kWordPoints; ++u)
                tables.push_back(w.bits->data());

    // Where each record list (a word without a bit table) goes on from.
    std::vector<std::size_t> at(words.size(), 0);
    for (std::size_t k = 0; k < words.size(); ++k)
        at[k] = static_cast<std::size_t>(
            std::lower_bound(words[k].records.begin(), words[k].records.end(), first) -
            words[k].records.begin());

    // How many words a record needs to reach the score to beat, by the bonuses it
    // holds (both, the subject's, the marker's, none) and by whether its question
    // is near enough the input's length to escape the penalty (0) or not (1).
    enum Bonuses { kBoth, kSubject, kMarker, kNone };
    constexpr std::int32_t kBonus[4] = {kSubjectPoints + kMarkerPoints, kSubjectPoints,
                                        kMarkerPoints, 0};
    std::int32_t target = 0;
    std::uint32_t need[4][2] = {};
    const auto updateTarget = [&] {
        if (std::max(best.best, floor) == target)
            return;
        target = std::max(best.best, floor);
        for (int b = 0; b < 4; ++b) {
            need[b][0] = wordsFor(target - kBonus[b]);
            need[b][1] = wordsFor(target - kBonus[b] - score_rule::kLengthPenalty);
        }
    };
    updateTarget();
    const NearLengths near(index, inputLength);

    const std::size_t firstWord = first >> 6;
    const std::size_t endWord = ((end - 1) >> 6) + 1;
    for (std::size_t runStart = firstWord; runStart < endWord; runStart += kRunWords) {
        if (need[kBoth][0] > allUnits)
            return;
        const std::size_t runEnd = std::min(runStart + kRunWords, endWord);
        counts.clear();
        subject.startRun(runStart, runEnd);
        marked.startRun(runStart, runEnd);
        // Bit tables three at a time: a full adder turns three of them into one
        // addition of ones and one of twos.
        std::size_t k = 0;
        for (; k + 3 <= tables.size(); k += 3) {
            const std::uint64_t* a = tables[k];
            const std::uint64_t* b = tables[k + 1];
            const std::uint64_t* c = tables[k + 2];
            for (std::size_t w = runStart; w < runEnd; ++w) {
                const std::uint64_t ab = a[w] ^ b[w];
                counts.add(w - runStart, ab ^ c[w]);
                counts.add(w - runStart, (a[w] & b[w]) | (ab & c[w]), 1);
            }
        }
        for (; k < tables.size(); ++k)
            for (std::size_t w = runStart; w < runEnd; ++w)
                counts.add(w - runStart, tables[k][w]);
        for (std::size_t j = 0; j < words.size(); ++j) {
            if (words[j].bits)
                continue;
            const auto units = static_cast<std::uint32_t>(words[j].points / kWordPoints);
            const std::span<const std::uint32_t> records = words[j].records;
            std::size_t& i = at[j];
            for (; i < records.size() && (records[i] >> 6) < runEnd; ++i)
                for (std::uint32_t u = 0; u < units; ++u)
                    counts.add((records[i] >> 6) - runStart, std::uint64_t{1} << (records[i] & 63));
        }

        for (std::size_t w = runStart; w < runEnd; ++w) {
            const std::size_t inRun = w - runStart;
            std::uint64_t range = ~std::uint64_t{0};
            if (w == firstWord)
                range &= ~std::uint64_t{0} << (first & 63);
            if (w + 1 == endWord && (end & 63) != 0)
                range &= (std::uint64_t{1} << (end & 63)) - 1;
            // Records that reach the target whatever their length, and those that
            // reach it only without the penalty: only these need their length.
            std::uint64_t sure = 0, ifNear = 0;
            const auto byBonuses = [&](std::uint64_t holders, Bonuses b) {
                if (holders == 0)
                    return;
                const std::uint64_t enough = counts.atLeast(inRun, need[b][0]) & holders;
                if (enough == 0)
                    return;
                const std::uint64_t despitePenalty =
                    need[b][1] == need[b][0] ? enough : counts.atLeast(inRun, need[b][1]) & holders;
                sure |= despitePenalty;
                ifNear |= enough & ~despitePenalty;
            };
            const std::uint64_t s = subject.at(w);
            const std::uint64_t m = marked.at(w);
            byBonuses(range & ~s & ~m, kNone);
            if ((s | m) & range) {
                byBonuses(range & s & m, kBoth);
                byBonuses(range & s & ~m, kSubject);
                byBonuses(range & m & ~s, kMarker);
            }
            if (ifNear != 0)
                ifNear &= near.mask(w, ifNear);
            std::uint64_t candidates = sure | ifNear;
            while (candidates != 0) {
                const auto bit = static_cast<unsigned>(std::countr_zero(candidates));
                candidates &= candidates - 1;
                const auto record = static_cast<std::uint32_t>((w << 6) | bit);
                std::int32_t score =
                    kWordPoints * static_cast<std::int32_t>(counts.countOf(inRun, bit));
                if ((subject.at(w) >> bit) & 1)
                    score += kSubjectPoints;
                if ((marked.at(w) >> bit) & 1)
                    score += kMarkerPoints;
                best.consider(record, score + score_rule::lengthPenalty(
                                                  inputLength, index.questionLength(record)));
                updateTarget();
            }
        }
    }
}

} // namespace ilvea::scoring
