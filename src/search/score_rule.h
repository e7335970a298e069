#pragma once
// How a record scores against the input, in one place: the scan, the hash walk
// and the first records' scoring all ask a ScoreRule.
//
// A record gains points for each input word that is a space-delimited token of
// its question text, for "$v" in its padded line, for each subject text its
// padded line contains (the current subject and the subject history's slots),
// and loses some when its question text is much longer or shorter than the input.
//
// Besides a line's score, the rule gives an upper bound of it from what an index
// knows of a record without reading its line (as a search engine's weighting
// gives a document's score and its maximum): the points of the input words
// whose hashes the record holds, whether it may hold "$v" or the subject, and its
// question length. Debug builds check every bound against the score it bounds.

#include "search/query.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {

namespace score_rule {

// Per occurrence in the input of a word the question text holds.
inline constexpr std::int32_t kPointsPerWord = 10;

// For "$v" anywhere in the padded line.
inline constexpr std::int32_t kMarkerBonus = 1;

// For each of the current subject and the history slots whose text the padded
// line contains.
inline constexpr std::int32_t kSubjectBonus = 1;

// How many earlier turns' subjects a record is also compared with. Record k sees
// the current subject in its first k slots (the history shifts once per record),
// so from record kHistorySlots on every slot holds the current subject.
inline constexpr std::size_t kHistorySlots = 5;

// What a record from index kHistorySlots on gains for containing the current
// subject: once for the subject itself and once per history slot.
inline constexpr std::int32_t kFullSubjectBonus =
    kSubjectBonus * (1 + static_cast<std::int32_t>(kHistorySlots));

// A question text whose length is more than kLengthTolerance away from the
// input's loses kLengthPenalty points.
inline constexpr std::int64_t kLengthTolerance = 1;
inline constexpr std::int32_t kLengthPenalty = -5;

constexpr std::int32_t lengthPenalty(std::size_t inputLength, std::uint32_t questionLength) {
    const auto d =
        static_cast<std::int64_t>(inputLength) - static_cast<std::int64_t>(questionLength);
    return (d > kLengthTolerance || d < -kLengthTolerance) ? kLengthPenalty : 0;
}

// One byte either way is allowed, and no length is too far to be penalised.
static_assert(lengthPenalty(16, 15) == 0 && lengthPenalty(16, 16) == 0 &&
              lengthPenalty(16, 17) == 0);
static_assert(lengthPenalty(16, 14) == kLengthPenalty && lengthPenalty(16, 18) == kLengthPenalty);
static_assert(lengthPenalty(0, 4000000000u) == kLengthPenalty);

} // namespace score_rule

class ScoreRule {
public:
    // What an index knows of a record's line: it may hold "$v", it holds a
    // ".sbj" (without one it holds no subject that has one).
    enum Flag : std::uint8_t { kMayHoldMarker = 1, kHoldsSubjectEnding = 2 };
    // A question length code: the length, or kLongQuestion for any from there on.
    static constexpr std::uint8_t kLongQuestion = 255;

    explicit ScoreRule(const Query& query);
    ScoreRule(const ScoreRule&) = delete;
    ScoreRule& operator=(const ScoreRule&) = delete;

    const Query& query() const { return query_; }

    // The score of a record from record kHistorySlots on, from its line.
    // `scratch` is the caller's (one per thread).
    struct Scratch {
        std::uint64_t lines = 0;              // lines scored so far
        std::vector<std::uint64_t> matchedIn; // per word: the line it last matched in
        std::string padded;
    };
    std::int32_t score(std::string_view line, Scratch& scratch) const;
    // The score of record `record` (below kHistorySlots), which sees `history`
    // in the slots the current subject has not reached yet.
    std::int32_t earlyScore(std::string_view line, std::size_t record,
                            const std::array<std::string, 6>& history) const;

    // What the input's words give a record holding a word of hash `hash`: the
    // points of every input word of that hash, so never less than it gains.
    std::int32_t pointsOfHash(std::uint16_t hash) const {
        return holdsHash(hash) ? hashPoints_[hash] : 0;
    }
    // Most words are none of the input's: a small table says so.
    bool holdsHash(std::uint16_t hash) const { return (present_[hash >> 6] >> (hash & 63)) & 1; }
    // The input's hashes, each once.
    const std::vector<std::uint16_t>& hashes() const { return hashes_; }
    // The points of all the input's words together.
    std::int32_t allWordPoints() const { return allWordPoints_; }

    // The most a record's bonuses and length add to `wordPoints`, given its
    // flags and question length code; never less than they do.
    std::int32_t bound(std::int32_t wordPoints, std::uint8_t flags, std::uint8_t lengthCode) const {
        return wordPoints + bonus_[flags & 3] + penalty_[lengthCode];
    }
    std::int32_t bonusOf(std::uint8_t flags) const { return bonus_[flags & 3]; }
    std::int32_t penaltyOf(std::uint8_t lengthCode) const { return penalty_[lengthCode]; }
    // The most the bonuses give any record.
    std::int32_t mostBonus() const { return mostBonus_; }
    // Whether only lines holding `subjectKey()` at a ".sbj" can hold the subject.
    bool keyed() const { return !subjectKey_.empty(); }
    std::string_view subjectKey() const { return subjectKey_; }

private:
    class WordSet {
    public:
        explicit WordSet(const std::vector<WordPoints>& words);
        // The index of the word equal to `token`, or -1.
        std::ptrdiff_t find(std::string_view token) const;

    private:
        static std::uint64_t sketchBit(std::string_view word);
        const std::vector<WordPoints>& words_;
        std::uint64_t sketch_ = 0;
        std::vector<std::uint64_t> hashes_;
        std::vector<std::uint32_t> slots_;
    };

    const Query& query_;
    const WordSet words_;
    // The subject, looked for in line after line: a prepared search skips most
    // of a line's bytes.
    const bool plainSubject_;
    const std::boyer_moore_horspool_searcher<std::string::const_iterator> subjectSearcher_;
    std::string_view subjectKey_;
    std::array<std::int32_t, 256> penalty_{};
    std::array<std::int32_t, 4> bonus_{};
    std::int32_t mostBonus_ = 0;
    std::array<std::uint64_t, (1u << 16) / 64> present_{};
    // Written only at the input's hashes (holdsHash): a turn makes one, and
    // filling the whole table would take longer than many a walk.
    std::unique_ptr<std::int32_t[]> hashPoints_;
    std::vector<std::uint16_t> hashes_;
    std::int32_t allWordPoints_ = 0;
};

} // namespace ilvea
