#include "search/scan_walk.h"

#include "knowledge/record_list.h"
#include "knowledge/two_halves.h"
#include "search/question_hashes.h"
#include "search/record_shape.h"
#include "search/score_rule.h"
#include "search/word_hash.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilvea::scoring {

namespace {

// The input's words in a small open-addressing table, looked up by the hash a
// question text's word gets while it is scanned.
class WordSet {
public:
    explicit WordSet(const std::vector<WordPoints>& words) : words_(words) {
        for (const WordPoints& w : words)
            if (!w.word.empty())
                sketch_ |= sketchBit(w.word);
        std::size_t size = 16;
        while (size < 2 * words.size())
            size *= 2;
        slots_.assign(size, 0);
        hashes_.reserve(words.size());
        for (std::size_t k = 0; k < words.size(); ++k) {
            hashes_.push_back(hashToken(words[k].word));
            std::size_t i = hashes_[k] & (size - 1);
            while (slots_[i] != 0)
                i = (i + 1) & (size - 1);
            slots_[i] = static_cast<std::uint32_t>(k + 1);
        }
    }

    // The index of the word equal to `token`, or -1. Most words of a question
    // differ from every input word already in their length or first byte.
    std::ptrdiff_t find(std::string_view token) const {
        if ((sketch_ & sketchBit(token)) == 0)
            return -1;
        const std::uint64_t hash = hashToken(token);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const std::size_t k = slots_[i] - 1;
            if (hashes_[k] == hash && words_[k].word == token)
                return static_cast<std::ptrdiff_t>(k);
        }
        return -1;
    }

private:
    // A bit chosen by a non-empty word's length and first byte.
    static std::uint64_t sketchBit(std::string_view word) {
        return std::uint64_t{1} << ((static_cast<unsigned char>(word.front()) * 7u + word.size()) &
                                    63u);
    }

    const std::vector<WordPoints>& words_;
    std::uint64_t sketch_ = 0;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> slots_;
};

// The subject, looked for in line after line: a prepared search skips most of a
// line's bytes.
class SubjectFinder {
public:
    explicit SubjectFinder(const std::string& subject)
        : subject_(subject), plain_(!subject.empty() && !touchesPadding(subject)),
          searcher_(subject.begin(), subject.end()) {}

    // Whether the line padded with a space on each side contains the subject.
    bool isIn(std::string_view line, std::string& scratch) const {
        if (!plain_)
            return paddedLineContains(line, subject_, scratch);
        return std::search(line.begin(), line.end(), searcher_) != line.end();
    }

private:
    const std::string& subject_;
    const bool plain_;
    const std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
};

class Scanner {
public:
    Scanner(const RecordList& data, const Query& query)
        : data_(data), words_(query.words), set_(query.words), subject_(query.subject),
          inputLength_(query.inputLength), matchedIn_(query.words.size(), 0) {}

    void scan(std::uint32_t first, std::uint32_t end, BestRecords& best) {
        for (std::uint32_t record = first; record < end; ++record)
            best.consider(record, score(record));
    }

    // The record's score, from its line.
    std::int32_t score(std::uint32_t record) {
        const std::string_view line = data_.at(record);
        const LineShape shape = shapeOf(line);
        const std::size_t length = shape.questionLength;
        std::int32_t score = 0;
        ++scored_;
        forEachQuestionWord(line, length, [&](std::string_view token) {
            const std::ptrdiff_t k = set_.find(token);
            // A word the question text holds twice still counts once.
            if (k >= 0 && matchedIn_[static_cast<std::size_t>(k)] != scored_) {
                matchedIn_[static_cast<std::size_t>(k)] = scored_;
                score += words_[static_cast<std::size_t>(k)].points;
            }
        });
        if (shape.hasMarker)
            score += score_rule::kMarkerBonus;
        if (subject_.isIn(line, padded_))
            score += score_rule::kFullSubjectBonus;
        return score + score_rule::lengthPenalty(inputLength_, static_cast<std::uint32_t>(length));
    }

private:
    const RecordList& data_;
    const std::vector<WordPoints>& words_;
    const WordSet set_;
    const SubjectFinder subject_;
    const std::size_t inputLength_;
    std::uint64_t scored_ = 0;             // lines scored so far
    std::vector<std::uint64_t> matchedIn_; // per word: the line (scored_) it last matched in
    std::string padded_;
};

// What the input's words give a record holding a word of a given hash: the
// points of every input word of that hash, so never less than the record gains.
class PointsByHash {
public:
    // Only the input's hashes' points are ever read (of() asks isAnyOf first), so
    // only theirs are written: a turn makes several of these, and filling the
    // whole table each time took longer than many a walk.
    explicit PointsByHash(const std::vector<WordPoints>& words)
        : points_(new std::int32_t[std::size_t{1} << 16]) {
        for (const WordPoints& w : words) {
            const std::uint16_t hash = QuestionHashes::hashOf(w.word);
            if (!isAnyOf(hash)) {
#if defined(__SSE2__)
                if (distinct_.size() < kComparedAtOnce)
                    wanted_[distinct_.size()] = _mm_set1_epi16(static_cast<short>(hash));
#endif
                distinct_.push_back(hash);
                points_[hash] = 0;
            }
            present_[hash >> 6] |= std::uint64_t{1} << (hash & 63);
            points_[hash] += std::max(w.points, 0);
            total_ += std::max(w.points, 0);
        }
    }

    // The points of all its words together.
    std::int32_t total() const {
        return total_;
    }

    // Most words are none of the input's: a small table, in the nearest cache, says so.
    bool isAnyOf(std::uint16_t hash) const {
        return (present_[hash >> 6] >> (hash & 63)) & 1;
    }
    std::int32_t of(std::uint16_t hash) const {
        return isAnyOf(hash) ? points_[hash] : 0;
    }

    // The input's hashes, each once.
    const std::vector<std::uint16_t>& hashes() const {
        return distinct_;
    }

    // The first place in [at, last) holding one of the input's hashes, else `last`.
    std::size_t nextOf(const std::uint16_t* hashes, std::size_t at, std::size_t last) const {
#if defined(__SSE2__)
        // Eight hashes at once against each of a few input hashes: most runs of
        // eight hold none, and are passed over without a branch apiece.
        if (distinct_.size() <= kComparedAtOnce) {
            for (; at + 8 <= last; at += 8) {
                const __m128i eight =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(hashes + at));
                __m128i equal = _mm_setzero_si128();
                for (std::size_t w = 0; w < distinct_.size(); ++w)
                    equal = _mm_or_si128(equal, _mm_cmpeq_epi16(eight, wanted_[w]));
                if (const int mask = _mm_movemask_epi8(equal); mask != 0)
                    return at +
                           static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))) /
                               2;
            }
        }
#endif
        for (; at < last; ++at)
            if (isAnyOf(hashes[at]))
                return at;
        return last;
    }

private:
    static constexpr std::size_t kComparedAtOnce = 8;
    std::array<std::uint64_t, (1u << 16) / 64> present_{};
    std::unique_ptr<std::int32_t[]> points_;
    std::int32_t total_ = 0;
    std::vector<std::uint16_t> distinct_;
#if defined(__SSE2__)
    __m128i wanted_[kComparedAtOnce];
#endif
};

// The records of a part holding any of a few hashes, in ascending order, each
// once, from the part's lists of each hash's holders.
class HolderMerge {
public:
    // `points`: what a record holding a word of each hash gains.
    HolderMerge(const QuestionHashes::Part& part, const std::vector<std::uint16_t>& hashes,
                const PointsByHash& points, std::size_t first, std::size_t end)
        : end_(end) {
        const std::size_t firstBlock = first >> QuestionHashes::Part::kBlockBits;
        const auto low = static_cast<std::uint16_t>(first);
        for (const std::uint16_t hash : hashes) {
            Holders h;
            h.records = part.holders.data();
            h.starts = part.holderStarts.data() + hash * part.blocks;
            h.block = firstBlock;
            h.at = static_cast<std::size_t>(std::lower_bound(h.records + h.starts[firstBlock],
                                                             h.records + h.starts[firstBlock + 1],
                                                             low) -
                                            h.records);
            h.last = h.starts[part.blocks];
            h.points = points.of(hash);
            h.settle(end_);
            if (h.record < end_)
                holders_.push_back(h);
        }
    }

    // The next record, or the end of the range once there is none; `points`
    // what its hashes among those merged give it.
    std::size_t next(std::int32_t& points) {
        std::size_t least = end_;
        for (const Holders& h : holders_)
            least = std::min(least, h.record);
        points = 0;
        for (std::size_t k = 0; k < holders_.size();) {
            Holders& h = holders_[k];
            if (h.record == least) {
                points += h.points;
                ++h.at;
                h.settle(end_);
                if (h.record >= end_) {
                    holders_[k] = holders_.back();
                    holders_.pop_back();
                    continue;
                }
            }
            ++k;
        }
        return least;
    }

private:
    struct Holders {
        const std::uint16_t* records = nullptr;
        const std::uint32_t* starts = nullptr;
        std::size_t block = 0;
        std::size_t at = 0;
        std::size_t last = 0;
        std::size_t record = 0;
        std::int32_t points = 0;

        // The record at `at`, moving on to the block it lies in.
        void settle(std::size_t end) {
            if (at >= last) {
                record = end;
                return;
            }
            while (at >= starts[block + 1])
                ++block;
            record = (block << QuestionHashes::Part::kBlockBits) | records[at];
        }
    };
    std::size_t end_;
    std::vector<Holders> holders_;
};

// Besides the holders of the words it follows, the records a walk goes through:
// those whose question is near the input's length (the others lose points for
// it), those holding the subject's key (the others miss its bonus) and those
// marked "$v".
struct Follow {
    bool near = false;
    bool key = false;
    bool marked = false;
};

// Bounds each record's score from its question hashes, length and flags, and
// scores on its line only a record whose bound reaches the best score so far:
// one that falls short could not change what the scan finds.
class HashWalk {
public:
    HashWalk(const RecordList& data, const Query& query, const PointsByHash& points)
        : scanner_(data, query), points_(points) {
        for (std::size_t code = 0; code < penalty_.size(); ++code)
            penalty_[code] =
                score_rule::lengthPenalty(query.inputLength, static_cast<std::uint32_t>(code));
        // A longer question than the code tells escapes the penalty only near an input that long.
        penalty_[QuestionHashes::kLongQuestion] =
            query.inputLength + 1 < QuestionHashes::kLongQuestion ? score_rule::kLengthPenalty : 0;
        // A subject holding ".sbj" stands only in lines that hold it too, and
        // most such subjects only in lines holding their key.
        const std::string_view subject(query.subject);
        if (const std::string_view key = subjectKeyToLookFor(subject); !key.empty()) {
            keyed_ = true;
            keyHash_ = QuestionHashes::subjectKeyHashOf(key);
        }
        const bool needsEnding =
            subject.find(".sbj") != std::string_view::npos && !touchesPadding(subject);
        for (std::uint8_t flags = 0; flags < bonus_.size(); ++flags) {
            std::int32_t bonus = 0;
            if (flags & QuestionHashes::kHasMarker)
                bonus += score_rule::kMarkerBonus;
            if (!subject.empty() && (!needsEnding || (flags & QuestionHashes::kHasSubjectEnding)))
                bonus += score_rule::kFullSubjectBonus;
            bonus_[flags] = bonus;
            mostBonus_ = std::max(mostBonus_, bonus);
        }
    }

    // The most the bonuses give a record for this query.
    std::int32_t mostBonus() const { return mostBonus_; }
    // The most they give a record outside the lists `follow` goes through.
    std::int32_t mostBonusOutside(const Follow& follow) const {
        std::int32_t most = 0;
        for (std::uint8_t flags = 0; flags < bonus_.size(); ++flags)
            if (!(follow.key && (flags & QuestionHashes::kHasSubjectEnding)) &&
                !(follow.marked && (flags & QuestionHashes::kHasMarker)))
                most = std::max(most, bonus_[flags]);
        return most;
    }
    // Whether only the records holding the subject's key can have its bonus.
    bool keyed() const { return keyed_; }

    // How many records hold the subject's key, and how many are marked.
    std::size_t keyRecords(const QuestionHashes& hashes) const {
        std::size_t records = 0;
        if (keyed_)
            for (const QuestionHashes::Part& part : hashes.parts())
                records += part.subjectKeyStarts[keyHash_ + 1u] - part.subjectKeyStarts[keyHash_];
        return records;
    }
    static std::size_t markedRecords(const QuestionHashes& hashes) {
        std::size_t records = 0;
        for (const QuestionHashes::Part& part : hashes.parts())
            records += part.marked.size();
        return records;
    }

    // The best score among the few records of [first, end) to which the hashes
    // `rare` give the most points, each scored on its line, or `best` when none
    // beats it: a score the best records reach at least.
    std::int32_t bestOfTheRarest(const QuestionHashes& hashes,
                                 const std::vector<std::uint16_t>& rare, std::size_t first,
                                 std::size_t end, std::int32_t best) {
        constexpr std::size_t kScored = 8;
        std::array<std::pair<std::int32_t, std::size_t>, kScored> most{}; // (points, record)
        std::size_t found = 0;
        for (const QuestionHashes::Part& part : hashes.parts()) {
            if (end <= part.first || part.end <= first)
                continue;
            const std::size_t from = std::max(first, part.first) - part.first;
            const std::size_t to = std::min(end, part.end) - part.first;
            HolderMerge merge(part, rare, points_, from, to);
            std::int32_t points = 0;
            for (std::size_t k; (k = merge.next(points)) < to;) {
                if (found < kScored) {
                    most[found++] = {points, part.first + k};
                    continue;
                }
                auto least = std::min_element(most.begin(), most.end());
                if (points > least->first)
                    *least = {points, part.first + k};
            }
        }
        for (std::size_t k = 0; k < found; ++k)
            best = std::max(best, scanner_.score(static_cast<std::uint32_t>(most[k].second)));
        return best;
    }

    // How many records have a question near the input's length (no penalty).
    std::size_t nearRecords(const QuestionHashes& hashes) const {
        std::size_t near = 0;
        for (const QuestionHashes::Part& part : hashes.parts())
            for (std::size_t code = 0; code < penalty_.size(); ++code)
                if (penalty_[code] == 0)
                    near += part.lengthStarts[code + 1] - part.lengthStarts[code];
        return near;
    }

    // Walks the records [first, end) of `part` in ascending order. Only a
    // record holding a word of the input's hashes, or a flag, can reach a score
    // of 1: the hashes are gone through for the first (those of `search`), and
    // the flagged records merged in, unless only `search`'s holders are asked for.
    // The records `follow` asks for are merged in as well, whatever words they hold.
    // With `listed`, the part's lists of holders may be followed instead.
    void walk(const QuestionHashes::Part& part, std::size_t first, std::size_t end,
              BestRecords& best, const PointsByHash& search, bool holdersOnly, const Follow& follow,
              bool listed) {
        part_ = &part;
        best_ = &best;
        std::size_t k = first - part.first;
        const std::size_t endK = end - part.first;
        alsoWalked_.clear();
        // Each list added is ascending: they are merged rather than sorted.
        const auto addAlsoWalked = [this](auto from, auto to) {
            const auto runStart = static_cast<std::ptrdiff_t>(alsoWalked_.size());
            alsoWalked_.insert(alsoWalked_.end(), from, to);
            std::inplace_merge(alsoWalked_.begin(), alsoWalked_.begin() + runStart,
                               alsoWalked_.end());
        };
        if (follow.near)
            for (std::size_t code = 0; code < penalty_.size(); ++code) {
                if (penalty_[code] != 0)
                    continue;
                const auto from = part.byLength.begin() + part.lengthStarts[code];
                const auto to = part.byLength.begin() + part.lengthStarts[code + 1];
                addAlsoWalked(std::lower_bound(from, to, k), std::lower_bound(from, to, endK));
            }
        // The records a bonus may carry to the best score: with a subject's
        // key, those of its key and those marked; else all flagged.
        const std::span<const std::uint32_t> keyHolders =
            keyed_ ? std::span<const std::uint32_t>(part.subjectKeyHolders)
                         .subspan(part.subjectKeyStarts[keyHash_],
                                  part.subjectKeyStarts[keyHash_ + 1u] -
                                      part.subjectKeyStarts[keyHash_])
                   : std::span<const std::uint32_t>();
        keyCheck_ = Range(keyHolders, k, endK);
        if (follow.key)
            addAlsoWalked(keyCheck_.at, keyCheck_.stop);
        if (follow.marked) {
            const Range marked(part.marked, k, endK);
            addAlsoWalked(marked.at, marked.stop);
        }
        alsoWalked_.erase(std::unique(alsoWalked_.begin(), alsoWalked_.end()), alsoWalked_.end());
        nextAlsoWalked_ = 0;
        alsoPoints_.clear();
        bonusLists_[0] =
            holdersOnly ? Range() : Range(keyed_ ? part.marked : part.flagged, k, endK);
        bonusLists_[1] = holdersOnly ? Range() : keyCheck_;
        readTheLine_ = std::lower_bound(part.readTheLine.begin(), part.readTheLine.end(), k);
        readTheLineEnd_ = std::lower_bound(readTheLine_, part.readTheLine.end(), endK);
        const std::uint16_t* const hashes = part.hashes.data();
        const std::uint32_t* const ends = part.ends.data();
        const std::size_t last = part.hashesOf(endK);
        if (listed) {
            // The words whose hashes are not followed may be held as well.
            const std::int32_t unfollowed = points_.total() - search.total();
            // A holder whose followed hashes give it no points gains at most
            // what a record holding none gains, and that cannot win.
            const auto holder = [&](std::size_t next, std::int32_t followed) {
                passTo(next);
                if (unfollowed == 0)
                    consider(next, followed);
                else if (followed + unfollowed + mostBonus_ >= best.best &&
                         followed + unfollowed + boundOfShape(next) >= best.best)
                    consider(next, wordsOf(next));
            };
            constexpr unsigned kBlockBits = QuestionHashes::Part::kBlockBits;
            for (std::size_t from = k; from < endK;) {
                const std::size_t block = from >> kBlockBits;
                const std::size_t to = std::min(endK, (block + 1) << kBlockBits);
                // Those before the block first, so that the records are still
                // considered in ascending order.
                mergeUpTo(from);
                addUpAlsoWalked(part, block, to);
                if (addUpIfDense(part, search, block, from, to)) {
                    for (std::size_t next = from; next < to; ++next)
                        if (const std::int32_t followed = blockPoints_[next - from]; followed > 0)
                            holder(next, followed);
                } else {
                    HolderMerge holders(part, search.hashes(), points_, from, to);
                    std::int32_t followed = 0;
                    for (std::size_t next; (next = holders.next(followed)) < to;)
                        if (followed > 0)
                            holder(next, followed);
                }
                from = to;
            }
            mergeUpTo(endK);
            return;
        }
        for (std::size_t at = part.hashesOf(k); (at = search.nextOf(hashes, at, last)) < last;) {
            // The record the hash belongs to: the next one ending after it.
            if (ends[k] <= at) {
                std::size_t step = 1;
                while (k + step < endK && ends[k + step] <= at)
                    step *= 2;
                k = static_cast<std::size_t>(
                    std::upper_bound(ends + k + step / 2, ends + std::min(k + step, endK), at) -
                    ends);
            }
            at = ends[k];
            const std::int32_t words = wordsOf(k);
            passTo(k);
            consider(k, words);
            ++k;
        }
        mergeUpTo(endK);
    }

private:
    // When the followed hashes' holders in [from, to), all of one block, are
    // many, adds up their points per record in blockPoints_ (from `from` on):
    // one pass over each list instead of a merge that compares them all at
    // every step. Whether it did.
    bool addUpIfDense(const QuestionHashes::Part& part, const PointsByHash& search,
                      std::size_t block, std::size_t from, std::size_t to) {
        std::size_t entries = 0;
        for (const std::uint16_t hash : search.hashes())
            entries += part.holdersIn(hash, block).size();
        // A merge step costs about a comparison per list; adding up, a pass
        // over the block's records.
        if (entries * search.hashes().size() < (to - from) / 2)
            return false;
        blockPoints_.assign(to - from, 0);
        const auto low = static_cast<std::uint16_t>(from);
        const std::size_t blockStart = block << QuestionHashes::Part::kBlockBits;
        for (const std::uint16_t hash : search.hashes()) {
            const std::int32_t points = points_.of(hash);
            const std::span<const std::uint16_t> holders = part.holdersIn(hash, block);
            const std::uint16_t* const last = holders.data() + holders.size();
            for (const std::uint16_t* at = std::lower_bound(holders.data(), last, low); at != last;
                 ++at) {
                const std::size_t record = blockStart | *at;
                if (record >= to)
                    break;
                blockPoints_[record - from] += points;
            }
        }
        return true;
    }

    // Comes to holder k: the flagged records and others before it are
    // considered, and k is not considered again as one of them.
    void passTo(std::size_t k) {
        mergeUpTo(k);
        for (Range& list : bonusLists_)
            if (!list.empty() && *list.at == k)
                ++list.at;
        if (nextAlsoWalked_ < alsoWalked_.size() && alsoWalked_[nextAlsoWalked_] == k)
            ++nextAlsoWalked_;
    }

    // Considers the flagged records, those whose line is to be read and those
    // `follow` asked for, below `k`.
    void mergeUpTo(std::size_t k) {
        for (;;) {
            // A flagged record without a word of the input gains only its bonuses,
            // and once the best score is above every bonus none will do.
            if (best_->best > mostBonus_)
                bonusLists_[0] = bonusLists_[1] = Range();
            const std::size_t bonused = std::min(bonusLists_[0].next(), bonusLists_[1].next());
            const std::size_t read = readTheLine_ != readTheLineEnd_ ? *readTheLine_ : SIZE_MAX;
            const std::size_t also =
                nextAlsoWalked_ < alsoWalked_.size() ? alsoWalked_[nextAlsoWalked_] : SIZE_MAX;
            const std::size_t next = std::min({bonused, read, also});
            if (next >= k)
                return;
            for (Range& list : bonusLists_)
                if (list.next() == next)
                    ++list.at;
            const std::size_t alsoAt = nextAlsoWalked_;
            if (next == also)
                ++nextAlsoWalked_;
            if (next == read) {
                ++readTheLine_;
                const auto record = static_cast<std::uint32_t>(part_->first + next);
                best_->consider(record, scanner_.score(record));
            } else {
                consider(next, next == also ? alsoWalkedWordsOf(alsoAt, next) : 0);
            }
        }
    }

    // The records walked beside the holders, in a block of a large memory, lie
    // far apart: fetching each one's hashes waits for memory twice. When going
    // through the input's lists of holders in the block costs less, the points
    // of those still to come before `to` are added up from the lists instead
    // (in alsoPoints_, from alsoWalked_[alsoBase_] on); the bound is the same.
    void addUpAlsoWalked(const QuestionHashes::Part& part, std::size_t block, std::size_t to) {
        alsoPoints_.clear();
        alsoBase_ = nextAlsoWalked_;
        const auto begin = alsoWalked_.begin() + static_cast<std::ptrdiff_t>(nextAlsoWalked_);
        const auto end = std::lower_bound(begin, alsoWalked_.end(), to);
        const auto count = static_cast<std::size_t>(end - begin);
        constexpr std::size_t kFew = 32;
        if (count < kFew)
            return;
        // A step through a list against one fetch of a record's hashes: from
        // memory, unless the part's hashes are few enough to stay in a cache
        // between turns, when other work has taken the rest (at a million
        // records, a part of half a million is beyond that: measured on the
        // whole program, its turns took 10 to 20 per cent less than when its
        // fetches were judged to come from a cache).
        constexpr std::size_t kCachedHashes = std::size_t{1} << 20;
        const std::size_t fetchCost = part.hashes.size() > kCachedHashes ? 48 : 6;
        // A list much longer than the records is searched rather than gone through.
        constexpr std::size_t kSearchSteps = 16;
        std::size_t cost = 0;
        for (const std::uint16_t hash : points_.hashes())
            cost += std::min(part.holdersIn(hash, block).size() + count, count * kSearchSteps);
        if (cost >= count * fetchCost)
            return;
        alsoPoints_.assign(count, 0);
        const std::size_t blockStart = block << QuestionHashes::Part::kBlockBits;
        for (const std::uint16_t hash : points_.hashes()) {
            const std::int32_t points = points_.of(hash);
            const std::span<const std::uint16_t> holders = part.holdersIn(hash, block);
            const std::uint16_t* at = holders.data();
            const std::uint16_t* const last = at + holders.size();
            const bool search = holders.size() + count > count * kSearchSteps;
            for (std::size_t i = 0; i < count && at != last; ++i) {
                const auto place =
                    static_cast<std::uint16_t>(begin[static_cast<std::ptrdiff_t>(i)] - blockStart);
                if (search)
                    at = std::lower_bound(at, last, place);
                else
                    while (at != last && *at < place)
                        ++at;
                if (at != last && *at == place)
                    alsoPoints_[i] += points;
            }
        }
    }

    // The points of record k, the one at `at` in alsoWalked_.
    std::int32_t alsoWalkedWordsOf(std::size_t at, std::size_t k) const {
        if (at >= alsoBase_ && at - alsoBase_ < alsoPoints_.size())
            return alsoPoints_[at - alsoBase_];
        return wordsOf(k);
    }

    // The points record k's hashes give.
    std::int32_t wordsOf(std::size_t k) const {
        std::int32_t words = 0;
        for (std::size_t w = part_->hashesOf(k); w < part_->ends[k]; ++w)
            words += points_.of(part_->hashes[w]);
        return words;
    }

    // What record k's flags and length add to the points of its words, at most.
    // Records are to be asked in ascending order.
    std::int32_t boundOfShape(std::size_t k) {
        std::uint8_t flags = part_->flags[k] & 3;
        if (keyed_) {
            while (!keyCheck_.empty() && *keyCheck_.at < k)
                ++keyCheck_.at;
            flags &= QuestionHashes::kHasMarker;
            if (!keyCheck_.empty() && *keyCheck_.at == k)
                flags |= QuestionHashes::kHasSubjectEnding;
        }
        return bonus_[flags] + penalty_[part_->lengthCodes[k]];
    }

    // Scores record k on its line when its bound with `words` points reaches the best.
    void consider(std::size_t k, std::int32_t words) {
        if (words + mostBonus_ < best_->best)
            return;
        if (words + boundOfShape(k) < best_->best)
            return;
        const auto record = static_cast<std::uint32_t>(part_->first + k);
        best_->consider(record, scanner_.score(record));
    }

    Scanner scanner_;
    const PointsByHash& points_;
    std::int32_t mostBonus_ = 0;
    const QuestionHashes::Part* part_ = nullptr;
    BestRecords* best_ = nullptr;
    // A stretch of an ascending list of records, read from its front.
    struct Range {
        Range() = default;
        Range(std::span<const std::uint32_t> list, std::size_t first, std::size_t end)
            : at(std::lower_bound(list.begin(), list.end(), first)),
              stop(std::lower_bound(at, list.end(), end)) {}
        bool empty() const { return at == stop; }
        std::size_t next() const { return at == stop ? SIZE_MAX : *at; }
        std::span<const std::uint32_t>::iterator at{}, stop{};
    };
    // With a keyed subject, the records of its key's hash still to come.
    bool keyed_ = false;
    std::uint16_t keyHash_ = 0;
    Range keyCheck_;
    // The records a bonus alone might carry to the best score, still to come.
    std::array<Range, 2> bonusLists_;
    std::vector<std::uint32_t>::const_iterator readTheLine_, readTheLineEnd_;
    // The records `follow` asks for in the stretch walked, ascending.
    std::vector<std::uint32_t> alsoWalked_;
    std::size_t nextAlsoWalked_ = 0;
    // The points of alsoWalked_[alsoBase_] on, when added up from the holders' lists.
    std::vector<std::int32_t> alsoPoints_;
    std::size_t alsoBase_ = 0;
    std::vector<std::int32_t> blockPoints_;
    std::array<std::int32_t, 256> penalty_{};
    std::array<std::int32_t, 4> bonus_{};
};

// What a walk of a stretch of records goes through: only the holders of the
// words after the `common` most held ones, and the records `follow` asks for,
// when a record outside all of them cannot reach the best score; else every
// record holding a word or a bonus (`everything`).
struct Plan {
    bool everything = true;
    std::size_t common = 0;
    Follow follow;
};

// How many records each list a plan may go through holds, for one query: the
// holders of the words from the w-th most held on (holdersFrom[w]), the records
// near the input's length, those of the subject's key and those marked.
struct ListSizes {
    std::vector<std::size_t> holdersFrom;
    std::size_t near = 0;
    std::size_t key = 0;
    std::size_t marked = 0;

    ListSizes(const HashWalk& walk, const QuestionHashes& hashes,
              const std::vector<WordPoints>& byRecords)
        : holdersFrom(byRecords.size() + 1, 0), near(walk.nearRecords(hashes)),
          key(walk.keyRecords(hashes)), marked(HashWalk::markedRecords(hashes)) {
        for (std::size_t w = byRecords.size(); w-- > 0;)
            holdersFrom[w] =
                holdersFrom[w + 1] + hashes.recordsWith(QuestionHashes::hashOf(byRecords[w].word));
    }
};

// The cheapest plan that still finds every record reaching `best`. `byRecords`:
// the input's words, those held by the most records first.
Plan cheapestPlan(const HashWalk& walk, const ListSizes& sizes, bool listed,
                  const std::vector<WordPoints>& byRecords, std::int32_t best) {
    // A near record's hashes are read; a holder's only when the points of the
    // words followed let it reach the best score.
    const std::size_t nearCost = listed ? 4 : 1;
    Plan cheapest;
    std::size_t leastCost = SIZE_MAX;
    for (unsigned options = 0; options < 8; ++options) {
        Plan plan;
        plan.everything = false;
        plan.follow = {(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
        if (plan.follow.key && !walk.keyed())
            continue;
        // The most a record outside the lists followed gains from what is not followed.
        std::int32_t outside = walk.mostBonusOutside(plan.follow) +
                               (plan.follow.near ? score_rule::kLengthPenalty : 0);
        if (outside >= best)
            continue;
        while (plan.common < byRecords.size() &&
               outside + std::max(byRecords[plan.common].points, 0) < best)
            outside += std::max(byRecords[plan.common++].points, 0);
        std::size_t cost = sizes.holdersFrom[plan.common];
        if (plan.follow.near)
            cost += nearCost * sizes.near;
        if (plan.follow.key)
            cost += sizes.key;
        if (plan.follow.marked)
            cost += sizes.marked;
        if (cost < leastCost) {
            leastCost = cost;
            cheapest = plan;
        }
    }
    return cheapest;
}

// The hashes of the input's rarest words, from the rarest on, as many as a few
// thousand records hold together: the records holding most of them are likely
// among the best (where the input is a question of the memory, its own record).
std::vector<std::uint16_t> rarestHashes(const QuestionHashes& hashes,
                                        const std::vector<WordPoints>& byRecords) {
    constexpr std::size_t kMostHolders = 16384;
    std::vector<std::uint16_t> rare;
    std::size_t holders = 0;
    for (auto word = byRecords.rbegin(); word != byRecords.rend(); ++word) {
        const std::uint16_t hash = QuestionHashes::hashOf(word->word);
        const std::size_t held = hashes.recordsWith(hash);
        if (held == 0 || word->points <= 0 ||
            std::find(rare.begin(), rare.end(), hash) != rare.end())
            continue;
        if (holders + held > kMostHolders)
            break;
        holders += held;
        rare.push_back(hash);
    }
    return rare;
}

} // namespace

void scoreThroughHashes(const RecordList& data, const QuestionHashes& hashes, bool listed,
                        const Query& query, std::uint32_t first, std::uint32_t end,
                        BestRecords& best) {
    const auto hashedEnd = static_cast<std::uint32_t>(std::min<std::size_t>(end, hashes.size()));
    if (first < hashedEnd) {
        const PointsByHash points(query.words);
        // The input's words, those held by the most records first.
        std::vector<WordPoints> byRecords = query.words;
        std::stable_sort(byRecords.begin(), byRecords.end(),
                         [&](const WordPoints& a, const WordPoints& b) {
                             return hashes.recordsWith(QuestionHashes::hashOf(a.word)) >
                                    hashes.recordsWith(QuestionHashes::hashOf(b.word));
                         });
        // Each half looks only for records that reach the best score so far,
        // its own or the other's: one below it would not be kept anyway.
        std::atomic<std::int32_t> bestSoFar{best.best};
        const std::vector<std::uint16_t> rare =
            listed ? rarestHashes(hashes, byRecords) : std::vector<std::uint16_t>();
        BestRecords halves[2];
        halves[0].best = halves[1].best = best.best;
        inTwoHalves(first, hashedEnd, [&](std::size_t from, std::size_t to, std::size_t half) {
            BestRecords& found = halves[half];
            // One walk for the half: its runs follow one another, so it scores
            // records in ascending order.
            HashWalk walk(data, query, points);
            const ListSizes sizes(walk, hashes, byRecords);
            const auto walkParts = [&](std::size_t begin, std::size_t stop,
                                       const PointsByHash& search, bool holdersOnly,
                                       const Follow& follow) {
                for (const QuestionHashes::Part& part : hashes.parts())
                    if (std::max(begin, part.first) < std::min(stop, part.end))
                        walk.walk(part, std::max(begin, part.first), std::min(stop, part.end),
                                  found, search, holdersOnly, follow, listed);
            };
            // The half is walked a stretch at a time, its first records first.
            // Before each stretch, the best score so far tells which words are
            // too common to be worth a look: a record holding only those, and
            // the bonuses, stays below it, and cannot win. Only the holders of
            // the other words are walked then, and the records the bonuses or
            // the length might carry to the best, when that looks cheaper.
            constexpr std::size_t kFirstShare = 32;
            constexpr std::size_t kFirstAtLeast = 4096;
            constexpr unsigned kStretchBits = QuestionHashes::Part::kBlockBits;
            std::optional<PointsByHash> rarer;
            std::size_t rarerFrom = 0;
            const auto share = [&] {
                std::int32_t shared = bestSoFar.load(std::memory_order_relaxed);
                while (found.best > shared && !bestSoFar.compare_exchange_weak(
                                                  shared, found.best, std::memory_order_relaxed)) {
                }
            };
            // From the start, a score some record reaches.
            if (!rare.empty()) {
                found.raiseTo(walk.bestOfTheRarest(hashes, rare, from, to, found.best));
                share();
            }
            for (std::size_t at = from; at < to;) {
                const std::size_t stop =
                    at == from
                        ? std::min(to, from + std::max((to - from) / kFirstShare, kFirstAtLeast))
                        : std::min(to, ((at >> kStretchBits) + 1) << kStretchBits);
                found.raiseTo(bestSoFar.load(std::memory_order_relaxed));
                const Plan plan = cheapestPlan(walk, sizes, listed, byRecords, found.best);
                if (plan.everything) {
                    walkParts(at, stop, points, false, Follow{});
                } else {
                    if (!rarer || rarerFrom != plan.common) {
                        rarer.emplace(std::vector<WordPoints>(
                            byRecords.begin() + static_cast<std::ptrdiff_t>(plan.common),
                            byRecords.end()));
                        rarerFrom = plan.common;
                    }
                    walkParts(at, stop, *rarer, true, plan.follow);
                }
                share();
                at = stop;
            }
        });
        best.absorb(halves[0]);
        best.absorb(halves[1]);
    }
    // Records learnt since the hashes were made.
    scoreByScanning(data, query, std::max(first, hashedEnd), end, best);
}

void scoreByScanning(const RecordList& data, const Query& query, std::uint32_t first,
                     std::uint32_t end, BestRecords& best) {
    if (end <= first)
        return;
    // The second half's best records come after the first's.
    BestRecords halves[2];
    inTwoHalves(first, end, [&](std::size_t from, std::size_t to, std::size_t half) {
        Scanner(data, query)
            .scan(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), halves[half]);
    });
    best.absorb(halves[0]);
    best.absorb(halves[1]);
}

} // namespace ilvea::scoring
