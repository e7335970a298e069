#include "search/hash_walk.h"

#include "knowledge/record_list.h"
#include "knowledge/tuning.h"
#include "knowledge/two_halves.h"
#include "search/max_score.h"
#include "search/question_hashes.h"
#include "search/scan.h"
#include "search/score_rule.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ilvea {

namespace {

using Block = QuestionHashes::Block;
using Part = QuestionHashes::Part;
constexpr unsigned kBlockBits = QuestionHashes::kBlockBits;
constexpr std::size_t kBlockMask = QuestionHashes::kBlockRecords - 1;

// The first place from `place` on (and below `to`) whose bit is set, else `to`.
std::size_t nextSetBit(const std::uint64_t* bits, std::size_t place, std::size_t to) {
    if (place >= to)
        return to;
    std::size_t word = place / 64;
    std::uint64_t left = bits[word] & (~std::uint64_t{0} << (place % 64));
    while (left == 0) {
        if (++word * 64 >= to)
            return to;
        left = bits[word];
    }
    return std::min(to, word * 64 + static_cast<std::size_t>(std::countr_zero(left)));
}

bool bitSet(const std::uint64_t* bits, std::size_t place) {
    return (bits[place / 64] >> (place % 64)) & 1;
}

// The points a few hashes give the records of one block, asked for place after
// place in ascending order: a dense hash's bit is tested; through a list, a
// cursor gallops ahead, since the places asked for are mostly far apart.
class PointsFromLists {
public:
    void reset(const Block& block, const std::vector<std::uint16_t>& hashes,
               const ScoreRule& rule) {
        lists_.clear();
        dense_.clear();
        for (const std::uint16_t hash : hashes) {
            if (const std::uint64_t* bits = block.bitsOf(hash))
                dense_.push_back({bits, rule.pointsOfHash(hash)});
            else if (const std::span<const std::uint16_t> holders = block.of(hash);
                     !holders.empty())
                lists_.push_back(
                    {holders.data(), holders.data() + holders.size(), rule.pointsOfHash(hash)});
        }
    }

    std::int32_t at(std::uint16_t place) {
        std::int32_t points = 0;
        for (const Dense& d : dense_)
            if (bitSet(d.bits, place))
                points += d.points;
        for (List& list : lists_) {
            if (list.at != list.end && *list.at < place) {
                const std::uint16_t* below = list.at;
                std::size_t step = 1;
                while (step < static_cast<std::size_t>(list.end - below) && below[step] < place) {
                    below += step;
                    step *= 2;
                }
                list.at = std::lower_bound(
                    below + 1,
                    below + std::min(step + 1, static_cast<std::size_t>(list.end - below)), place);
            }
            if (list.at != list.end && *list.at == place)
                points += list.points;
        }
        return points;
    }

private:
    struct List {
        const std::uint16_t* at;
        const std::uint16_t* end;
        std::int32_t points;
    };
    struct Dense {
        const std::uint64_t* bits;
        std::int32_t points;
    };
    std::vector<List> lists_;
    std::vector<Dense> dense_;
};

// The places of a block in [from, to) holding any of a few hashes, ascending,
// each once, with the points those hashes give them.
class HolderMerge {
public:
    HolderMerge(const Block& block, const std::vector<std::uint16_t>& hashes, const ScoreRule& rule,
                std::size_t from, std::size_t to)
        : to_(to) {
        for (const std::uint16_t hash : hashes) {
            Source source;
            source.points = rule.pointsOfHash(hash);
            if ((source.bits = block.bitsOf(hash))) {
                source.place = nextSetBit(source.bits, from, to);
            } else {
                const std::span<const std::uint16_t> holders = block.of(hash);
                source.at = std::lower_bound(holders.data(), holders.data() + holders.size(),
                                             static_cast<std::uint16_t>(from));
                source.end = holders.data() + holders.size();
                source.place = source.at != source.end && *source.at < to ? *source.at : to;
            }
            if (source.place < to)
                sources_.push_back(source);
        }
    }

    // The next place, or `to` once there is none.
    std::size_t next(std::int32_t& points) {
        std::size_t least = to_;
        for (const Source& source : sources_)
            least = std::min(least, source.place);
        points = 0;
        for (std::size_t k = 0; k < sources_.size();) {
            Source& source = sources_[k];
            if (source.place == least) {
                points += source.points;
                if (source.bits)
                    source.place = nextSetBit(source.bits, least + 1, to_);
                else
                    source.place = ++source.at != source.end && *source.at < to_ ? *source.at : to_;
                if (source.place >= to_) {
                    source = sources_.back();
                    sources_.pop_back();
                    continue;
                }
            }
            ++k;
        }
        return least;
    }

private:
    // A hash's holders, as a list or as bits, at `place`.
    struct Source {
        const std::uint64_t* bits = nullptr;
        const std::uint16_t* at = nullptr;
        const std::uint16_t* end = nullptr;
        std::size_t place = 0;
        std::int32_t points = 0;
    };
    std::size_t to_;
    std::vector<Source> sources_;
};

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

// Walks the records of a part in ascending order, bounding each one's score
// from its hashes, length and flags, and scoring on its line only a record
// whose bound reaches the best score so far: one that falls short could not
// change what the scan finds.
class HashWalk {
public:
    HashWalk(const RecordList& data, const ScoreRule& rule) : data_(data), rule_(rule) {
        if (rule.keyed())
            keyHash_ = QuestionHashes::subjectKeyHashOf(rule.subjectKey());
        for (std::size_t code = 0; code < near_.size(); ++code)
            near_[code] = rule.penaltyOf(static_cast<std::uint8_t>(code)) == 0;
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
        for (const Part& part : hashes.parts()) {
            if (end <= part.first || part.end <= first)
                continue;
            const std::size_t from = std::max(first, part.first) - part.first;
            const std::size_t to = std::min(end, part.end) - part.first;
            for (std::size_t at = from; at < to;) {
                const std::size_t block = at >> kBlockBits;
                const std::size_t stop = std::min(to, (block + 1) << kBlockBits);
                HolderMerge merge(part.blocks[block], rare, rule_, at & kBlockMask,
                                  stop - (block << kBlockBits));
                std::int32_t points = 0;
                for (std::size_t place;
                     (place = merge.next(points)) < stop - (block << kBlockBits);) {
                    const std::size_t record = part.first + (block << kBlockBits) + place;
                    if (found < kScored) {
                        most[found++] = {points, record};
                        continue;
                    }
                    auto least = std::min_element(most.begin(), most.end());
                    if (points > least->first)
                        *least = {points, record};
                }
                at = stop;
            }
        }
        for (std::size_t k = 0; k < found; ++k)
            best = std::max(best, rule_.score(data_.at(most[k].second), scratch_));
        return best;
    }

    // Scores every record of [first, end) on its line.
    void scan(std::size_t first, std::size_t end, BestRecords& best) {
        for (std::size_t record = first; record < end; ++record)
            best.consider(static_cast<std::uint32_t>(record),
                          rule_.score(data_.at(record), scratch_));
    }

    // Walks the records [first, end) of `part`. Only a record holding a word of
    // the input's hashes, or a flag, can reach a score of 1: the holders of
    // `search` are gone through, and the flagged records merged in, unless only
    // `search`'s holders are asked for. The records `follow` asks for are merged
    // in as well, whatever words they hold.
    void walk(const Part& part, std::size_t first, std::size_t end, BestRecords& best,
              const std::vector<std::uint16_t>& search, bool holdersOnly, const Follow& follow) {
        part_ = &part;
        best_ = &best;
        follow_ = follow;
        const std::size_t firstK = first - part.first;
        const std::size_t endK = end - part.first;
        std::int32_t searchPoints = 0;
        for (const std::uint16_t hash : search)
            searchPoints += rule_.pointsOfHash(hash);
        unfollowed_ = rule_.allWordPoints() - searchPoints;
        unfollowedHashes_.clear();
        for (const std::uint16_t hash : rule_.hashes())
            if (std::find(search.begin(), search.end(), hash) == search.end())
                unfollowedHashes_.push_back(hash);
        // The records a bonus may carry to the best score: with a subject's
        // key, those of its key and those marked; else all flagged.
        keyHolders_ =
            rule_.keyed() ? part.subjectKeyHoldersOf(keyHash_) : std::span<const std::uint32_t>();
        keyCheck_ = Range(keyHolders_, firstK, endK);
        bonusLists_[0] =
            holdersOnly ? Range() : Range(rule_.keyed() ? part.marked : part.flagged, firstK, endK);
        bonusLists_[1] = holdersOnly ? Range() : keyCheck_;
        readTheLine_ = Range(part.readTheLine, firstK, endK);
        for (std::size_t from = firstK; from < endK;) {
            const std::size_t block = from >> kBlockBits;
            const std::size_t blockStart = block << kBlockBits;
            const std::size_t to = std::min(endK, blockStart + QuestionHashes::kBlockRecords);
            const Block& lists = part.blocks[block];
            collectAlsoWalked(part, from, to);
            unfollowedPoints_.reset(lists, unfollowedHashes_, rule_);
            if (addUpIfDense(lists, search, from - blockStart, to - blockStart)) {
                for (std::size_t k = from; k < to; ++k)
                    if (const std::int32_t followed = blockPoints_[k - from]; followed > 0)
                        holder(k, followed);
            } else {
                HolderMerge holders(lists, search, rule_, from - blockStart, to - blockStart);
                std::int32_t followed = 0;
                for (std::size_t place; (place = holders.next(followed)) < to - blockStart;)
                    if (followed > 0)
                        holder(blockStart + place, followed);
            }
            // The records merged in beside the holders are gone through while
            // the block's cursors are at hand.
            mergeUpTo(to);
            from = to;
        }
    }

private:
    // Holder k, to which the followed hashes give `followed` points.
    void holder(std::size_t k, std::int32_t followed) {
        passTo(k);
        // A holder that cannot win even with every word not followed is not
        // looked at further; else the words not followed are looked up (a bit
        // or a few list steps each), before its shape, which lies far away.
        if (followed + unfollowed_ + rule_.mostBonus() < best_->best)
            return;
        consider(k, unfollowed_ == 0 ? followed
                                     : followed + unfollowedPoints_.at(
                                                      static_cast<std::uint16_t>(k & kBlockMask)));
    }

    // When the followed hashes' holders in [from, to) of a block are many, adds
    // up their points per record in blockPoints_ (from `from` on): one pass over
    // each list instead of a merge that compares them all at every step.
    // Whether it did.
    bool addUpIfDense(const Block& lists, const std::vector<std::uint16_t>& search,
                      std::size_t from, std::size_t to) {
        std::size_t entries = 0;
        for (const std::uint16_t hash : search)
            entries += lists.holdersOf(hash);
        // A merge step costs about a comparison per list; adding up, a pass
        // over the block's records.
        if (entries * search.size() < (to - from) / 2)
            return false;
        blockPoints_.assign(to - from, 0);
        for (const std::uint16_t hash : search) {
            const std::int32_t points = rule_.pointsOfHash(hash);
            if (const std::uint64_t* bits = lists.bitsOf(hash)) {
                for (std::size_t place = nextSetBit(bits, from, to); place < to;
                     place = nextSetBit(bits, place + 1, to))
                    blockPoints_[place - from] += points;
                continue;
            }
            const std::span<const std::uint16_t> holders = lists.of(hash);
            const std::uint16_t* const last = holders.data() + holders.size();
            for (const std::uint16_t* at =
                     std::lower_bound(holders.data(), last, static_cast<std::uint16_t>(from));
                 at != last && *at < to; ++at)
                blockPoints_[*at - from] += points;
        }
        return true;
    }

    // The records `follow` asks for in [from, to) of one block, ascending, once each.
    void collectAlsoWalked(const Part& part, std::size_t from, std::size_t to) {
        alsoWalked_.clear();
        nextAlsoWalked_ = 0;
        if (follow_.near)
            addNear(part, from, to);
        // Each list added is ascending: they are merged rather than sorted.
        const auto add = [this](std::span<const std::uint32_t> list, std::size_t a, std::size_t b) {
            const Range range(list, a, b);
            const auto runStart = static_cast<std::ptrdiff_t>(alsoWalked_.size());
            alsoWalked_.insert(alsoWalked_.end(), range.at, range.stop);
            std::inplace_merge(alsoWalked_.begin(), alsoWalked_.begin() + runStart,
                               alsoWalked_.end());
        };
        if (follow_.key)
            add(keyHolders_, from, to);
        if (follow_.marked)
            add(part.marked, from, to);
        alsoWalked_.erase(std::unique(alsoWalked_.begin(), alsoWalked_.end()), alsoWalked_.end());
    }

    // The records of [from, to) whose question is near the input's length.
    void addNear(const Part& part, std::size_t from, std::size_t to) {
        const std::uint16_t* const shapes = part.shapes.data();
        std::size_t k = from;
#if defined(__SSE2__)
        // Eight length codes at a time against the few near ones: most runs hold none.
        __m128i wanted[4];
        std::size_t nearCodes = 0;
        for (std::size_t code = 0; code < near_.size() && nearCodes <= 4; ++code)
            if (near_[code] && nearCodes++ < 4)
                wanted[nearCodes - 1] = _mm_set1_epi16(static_cast<short>(code));
        if (nearCodes <= 4) {
            const __m128i lowByte = _mm_set1_epi16(0xFF);
            for (; k + 8 <= to; k += 8) {
                const __m128i eight = _mm_and_si128(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(shapes + k)), lowByte);
                __m128i equal = _mm_setzero_si128();
                for (std::size_t w = 0; w < nearCodes; ++w)
                    equal = _mm_or_si128(equal, _mm_cmpeq_epi16(eight, wanted[w]));
                for (auto mask =
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(equal, equal))) &
                         0xFFu;
                     mask != 0; mask &= mask - 1)
                    alsoWalked_.push_back(static_cast<std::uint32_t>(
                        k + static_cast<std::size_t>(__builtin_ctz(mask))));
            }
        }
#endif
        for (; k < to; ++k)
            if (near_[Part::lengthCodeOf(shapes[k])])
                alsoWalked_.push_back(static_cast<std::uint32_t>(k));
    }

    // Comes to holder k: the records merged in before it are considered, and k
    // is not considered again as one of them.
    void passTo(std::size_t k) {
        mergeUpTo(k);
        for (Range& list : bonusLists_)
            if (!list.empty() && *list.at == k)
                ++list.at;
        if (!readTheLine_.empty() && *readTheLine_.at == k)
            ++readTheLine_.at;
        if (nextAlsoWalked_ < alsoWalked_.size() && alsoWalked_[nextAlsoWalked_] == k)
            ++nextAlsoWalked_;
    }

    // Considers the flagged records, those whose line is to be read and those
    // `follow` asked for, below `k`.
    void mergeUpTo(std::size_t k) {
        for (;;) {
            // A flagged record without a word of the input gains only its bonuses,
            // and once the best score is above every bonus none will do.
            if (best_->best > rule_.mostBonus())
                bonusLists_[0] = bonusLists_[1] = Range();
            const std::size_t bonused = std::min(bonusLists_[0].next(), bonusLists_[1].next());
            const std::size_t read = readTheLine_.next();
            const std::size_t also =
                nextAlsoWalked_ < alsoWalked_.size() ? alsoWalked_[nextAlsoWalked_] : SIZE_MAX;
            const std::size_t next = std::min({bonused, read, also});
            if (next >= k)
                return;
            for (Range& list : bonusLists_)
                if (list.next() == next)
                    ++list.at;
            if (next == also)
                ++nextAlsoWalked_;
            if (next == read) {
                ++readTheLine_.at;
                const auto record = static_cast<std::uint32_t>(part_->first + next);
                best_->consider(record, rule_.score(data_.at(record), scratch_));
            } else if (next != also) {
                consider(next, 0);
            } else if (unfollowed_ + rule_.mostBonus() >= best_->best) {
                // Not a holder of a followed hash: its words are among those not followed.
                consider(next, unfollowedPoints_.at(static_cast<std::uint16_t>(next & kBlockMask)));
            }
        }
    }

    // What record k's flags and length add to the points of its words, at most.
    // Records are to be asked in ascending order.
    std::int32_t boundOfShape(std::size_t k) {
        const std::uint16_t shape = part_->shapes[k];
        std::uint8_t flags = Part::flagsOf(shape);
        if (rule_.keyed()) {
            flags &= ScoreRule::kMayHoldMarker;
            if (holdsKey(k))
                flags |= ScoreRule::kHoldsSubjectEnding;
        }
        return rule_.bound(0, flags, Part::lengthCodeOf(shape));
    }

    // With a keyed subject, whether record k holds its key; records are to be
    // asked in ascending order.
    bool holdsKey(std::size_t k) {
        while (!keyCheck_.empty() && *keyCheck_.at < k)
            ++keyCheck_.at;
        return !keyCheck_.empty() && *keyCheck_.at == k;
    }

    // Scores record k on its line when its bound with `words` points reaches the best.
    void consider(std::size_t k, std::int32_t words) {
        if (words + rule_.mostBonus() < best_->best)
            return;
        // Whether it can have the subject's bonus is known from the key's list,
        // nearby, before its shape, which lies far away.
        if (rule_.keyed() &&
            words + rule_.bonusOf(ScoreRule::kMayHoldMarker |
                                  (holdsKey(k) ? ScoreRule::kHoldsSubjectEnding : 0)) <
                best_->best)
            return;
        const std::int32_t bound = words + boundOfShape(k);
        if (bound < best_->best)
            return;
        const auto record = static_cast<std::uint32_t>(part_->first + k);
        const std::int32_t score = rule_.score(data_.at(record), scratch_);
        assert(score <= bound && "a bound below the score it bounds");
        best_->consider(record, score);
    }

    const RecordList& data_;
    const ScoreRule& rule_;
    ScoreRule::Scratch scratch_;
    std::uint16_t keyHash_ = 0;
    std::array<bool, 256> near_{};
    const Part* part_ = nullptr;
    BestRecords* best_ = nullptr;
    Follow follow_;
    std::int32_t unfollowed_ = 0;
    std::vector<std::uint16_t> unfollowedHashes_;
    std::span<const std::uint32_t> keyHolders_;
    // With a keyed subject, the records of its key's hash still to come.
    Range keyCheck_;
    // The records a bonus alone might carry to the best score, still to come.
    std::array<Range, 2> bonusLists_;
    Range readTheLine_;
    // The records `follow` asks for in the block walked, ascending.
    std::vector<std::uint32_t> alsoWalked_;
    std::size_t nextAlsoWalked_ = 0;
    PointsFromLists unfollowedPoints_;
    std::vector<std::int32_t> blockPoints_;
};

// The hashes of the input's rarest words, from the rarest on, as many as a few
// thousand records hold together: the records holding most of them are likely
// among the best (where the input is a question of the memory, its own record).
std::vector<std::uint16_t> rarestHashes(const QuestionHashes& hashes,
                                        const std::vector<WordPoints>& byRecords) {
    std::vector<std::uint16_t> rare;
    std::size_t holders = 0;
    for (auto word = byRecords.rbegin(); word != byRecords.rend(); ++word) {
        const std::uint16_t hash = QuestionHashes::hashOf(word->word);
        const std::size_t held = hashes.recordsWith(hash);
        if (held == 0 || word->points <= 0 ||
            std::find(rare.begin(), rare.end(), hash) != rare.end())
            continue;
        if (holders + held > tuning::kRarestHolders)
            break;
        holders += held;
        rare.push_back(hash);
    }
    return rare;
}

// The distinct hashes of `words`.
std::vector<std::uint16_t> hashesOf(std::span<const WordPoints> words) {
    std::vector<std::uint16_t> hashes;
    for (const WordPoints& w : words) {
        const std::uint16_t hash = QuestionHashes::hashOf(w.word);
        if (std::find(hashes.begin(), hashes.end(), hash) == hashes.end())
            hashes.push_back(hash);
    }
    return hashes;
}

} // namespace

void scoreThroughHashes(const RecordList& data, const QuestionHashes& hashes, const ScoreRule& rule,
                        std::uint32_t first, std::uint32_t end, BestRecords& best,
                        KeptThread* second) {
    const auto hashedEnd = static_cast<std::uint32_t>(std::min<std::size_t>(end, hashes.size()));
    if (first < hashedEnd) {
        // The input's words, those held by the most records first.
        std::vector<WordPoints> byRecords = rule.query().words;
        std::stable_sort(byRecords.begin(), byRecords.end(),
                         [&](const WordPoints& a, const WordPoints& b) {
                             return hashes.recordsWith(QuestionHashes::hashOf(a.word)) >
                                    hashes.recordsWith(QuestionHashes::hashOf(b.word));
                         });
        const ListSizes sizes(rule, hashes, byRecords);
        // Each half looks only for records that reach the best score so far,
        // its own or the other's: one below it would not be kept anyway.
        std::atomic<std::int32_t> bestSoFar{best.best};
        const std::vector<std::uint16_t> rare = rarestHashes(hashes, byRecords);
        BestRecords halves[2];
        halves[0].best = halves[1].best = best.best;
        inTwoHalves(
            first, hashedEnd,
            [&](std::size_t from, std::size_t to, std::size_t half) {
                BestRecords& found = halves[half];
                // One walk for the half: its runs follow one another, so it scores
                // records in ascending order.
                HashWalk walk(data, rule);
                const auto walkParts = [&](std::size_t begin, std::size_t stop,
                                           const std::vector<std::uint16_t>& search,
                                           bool holdersOnly, const Follow& follow) {
                    for (const Part& part : hashes.parts())
                        if (std::max(begin, part.first) < std::min(stop, part.end))
                            walk.walk(part, std::max(begin, part.first), std::min(stop, part.end),
                                      found, search, holdersOnly, follow);
                };
                // The half is walked a stretch at a time, its first records first.
                // Before each stretch, the best score so far tells which words are
                // too common to be worth a look (MaxScore): only the holders of the
                // other words are walked then, and the records the bonuses or the
                // length might carry to the best, when that looks cheaper.
                const std::vector<std::uint16_t> all = rule.hashes();
                std::vector<std::uint16_t> rarer;
                std::optional<std::size_t> rarerFrom;
                const auto share = [&] {
                    std::int32_t shared = bestSoFar.load(std::memory_order_relaxed);
                    while (found.best > shared &&
                           !bestSoFar.compare_exchange_weak(shared, found.best,
                                                            std::memory_order_relaxed)) {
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
                            ? std::min(to, from + std::max((to - from) / tuning::kFirstStretchShare,
                                                           tuning::kFirstStretchAtLeast))
                            : std::min(to, ((at >> kBlockBits) + 1) << kBlockBits);
                    found.raiseTo(bestSoFar.load(std::memory_order_relaxed));
                    const Plan plan = cheapestPlan(rule, sizes, byRecords, found.best);
                    if (rule.bonusOf(0) >= found.best) {
                        // A subject that any line may hold can carry a record with no
                        // word and no flag to the best score: only its line tells.
                        walk.scan(at, stop, found);
                    } else if (plan.everything) {
                        walkParts(at, stop, all, false, Follow{});
                    } else {
                        if (rarerFrom != plan.common) {
                            rarer = hashesOf(
                                std::span<const WordPoints>(byRecords).subspan(plan.common));
                            rarerFrom = plan.common;
                        }
                        walkParts(at, stop, rarer, true, plan.follow);
                    }
                    share();
                    at = stop;
                }
            },
            second);
        best.absorb(halves[0]);
        best.absorb(halves[1]);
    }
    // Records learnt since the hashes were made.
    scoreByScanning(data, rule, std::max(first, hashedEnd), end, best, second);
}

} // namespace ilvea
