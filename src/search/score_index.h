#pragma once
// An index over the memory that lets a turn score only the records that can
// possibly win, with results identical to scoring every record afresh.
//
// A record's score (score_rule.h) is its word matches, small bonuses ("$v", the
// subject) and a length penalty. Records that share no word with the input, carry
// no "$v" and do not contain the subject score 0 or less and can never be
// candidates, so only the records found through the index need a score.
//
// The index holds only what is derived from the records; how a turn uses it is
// the planner's business.

#include "knowledge/record_list.h"
#include "search/large_vector.h"
#include "search/record_shape.h"
#include "search/token_slots.h"
#include "search/token_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ilvea {

// The few values too large for a compact table are kept apart from it, as
// (key << 32) | value, keys ascending: the value of `key`, else `otherwise`.
std::uint32_t valueKeptApart(const LargeVector<std::uint64_t>& kept, std::uint64_t key,
                             std::uint32_t otherwise);

// Asked now and then, on each thread of a build, whether it is to go on.
class BuildProgress {
public:
    virtual bool goOn() = 0;
    // Told now and then, on each thread of a build, how many more records and
    // question words that thread has indexed since it last told, and how many
    // distinct words it has met so far.
    virtual void advanced(std::size_t records, std::size_t words, std::size_t distinctWords) {
        (void)records, (void)words, (void)distinctWords;
    }

protected:
    ~BuildProgress() = default;
};

class ScoreIndex {
public:
    // Brings the index up to date with `data`: records appended since the last
    // call are added; a list whose content was replaced is indexed afresh. Called
    // once a turn: the bit tables handed out after it stay valid until the next.
    void sync(const RecordList& data);
    // Indexes `lines` afresh as the content of generation `generation`, on any
    // thread. Gives up, returning false, once `progress` says not to go on.
    bool build(RecordSpan lines, std::uint64_t generation, BuildProgress& progress);

    // Length of the record's question text (its padded line cut before the
    // first " s=", else before the first " ~ ", else empty).
    std::uint32_t questionLength(std::size_t record) const {
        const std::uint8_t code = main_.lengthCodes[record];
        return code != kLongQuestion ? code
                                     : valueKeptApart(main_.longQuestions, record, kLongQuestion);
    }

    // The question lengths again, one byte a record, kLongQuestion for any from
    // there on: 64 records are compared with the input's length at once.
    static constexpr std::uint8_t kLongQuestion = 255;
    const std::uint8_t* lengthCodes() const { return main_.lengthCodes.data(); }

    // Records (ascending) whose question text holds `token` between spaces.
    // Empty when no record holds it. `data` is what the index was synced with.
    std::span<const std::uint32_t> postings(const RecordList& data, std::string_view token) const;

    // Records (ascending) that contain "$v".
    std::span<const std::uint32_t> markedRecords() const { return main_.marked; }

    // Records (ascending) whose padded line contains `subject`; cached per subject.
    // `scratch` holds a padded copy of a line when one is needed.
    std::span<const std::uint32_t>
    recordsContaining(const RecordList& data, const std::string& subject, std::string& scratch);
    // Those of them that also contain "$v"; cached per subject.
    std::span<const std::uint32_t> markedRecordsContaining(const RecordList& data,
                                                           const std::string& subject,
                                                           std::string& scratch);

    // For a common word, a bit per record telling whether its question text holds
    // the word: testing a record is then one load instead of a search. Null for
    // rare words, whose sorted list is searched quickly enough.
    const std::vector<std::uint64_t>* bitsFor(const RecordList& data, std::string_view token);

    std::size_t indexedCount() const { return main_.lengthCodes.size(); }

    // Whether the index holds records of `data`'s current content (it may still
    // lack the records appended since the last sync).
    bool isOf(const RecordList& data) const;

    // The index of a run of records; large runs are indexed in two halves at once.
    struct Shard {
        // The question words, each with a dense id. A word's bytes are not kept
        // again: they are read in the first record that holds it (the first of its
        // list), from byte `wordOffsets[id]` of its line to the next space. A
        // memory of mostly unique words would otherwise keep them all twice.
        TokenSlots wordSlots;
        LargeVector<std::uint8_t> wordOffsets;
        // An offset of kFarOffset or more is kFarOffset there, and here in full:
        // (id << 32) | offset, ascending.
        static constexpr std::uint8_t kFarOffset = 0xFF;
        LargeVector<std::uint64_t> farOffsets;
        // The first records of the words whose lists do not hold them yet: those
        // from id listedWords on, until settle().
        LargeVector<std::uint32_t> unlistedFirst;
        std::size_t listedWords = 0;
        std::size_t wordCount() const { return wordOffsets.size(); }
        // Each word's records, ascending. A word held by one record only has
        // that record as its head; the others' heads tell where their lists lie
        // in one array, each behind its size and room: a memory of mostly rare
        // words would otherwise spend more on millions of small vectors, or on
        // a start per word, than on the records. Lists that grew since the array
        // was last laid out are kept apart until they weigh enough to lay it out
        // again. (So a memory holds fewer than 2^31 records.)
        static constexpr std::uint32_t kHeadIsList = 0x80000000u;
        static constexpr std::uint32_t kNoList = 0xFFFFFFFFu;
        static constexpr std::uint32_t kListHeader = 2;
        // Whether a head tells where a list of two records or more lies.
        static bool headsAList(std::uint32_t head) {
            return (head & kHeadIsList) != 0 && head != kNoList;
        }
        LargeVector<std::uint32_t> listHeads;
        LargeVector<std::uint32_t> listRecords;
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> grownLists;
        std::size_t grownRecords = 0;
        // A list of kRoomFrom records or more is laid out with room behind it for
        // a sixteenth more, filled by the records learnt later.
        static constexpr std::uint32_t kRoomFrom = 64;
        // Token ids of the records added since the last settle(), and where each
        // record's ids end.
        LargeVector<std::uint32_t> pendingTokens;
        LargeVector<std::uint32_t> pendingRecords;
        LargeVector<std::size_t> pendingEnds;
        // Each record's question length (lengthCodes()); those of kLongQuestion
        // or more here in full: (record << 32) | length, ascending.
        LargeVector<std::uint8_t> lengthCodes;
        LargeVector<std::uint64_t> longQuestions;
        std::vector<std::uint32_t> marked;
        // Every ".sbj" in a record, keyed by the text from the last "=" before it
        // to its end ("=bio.sbj"): a record can contain a subject only if it has
        // the subject's own key, so only those records need a look. Per key, one
        // entry per occurrence: its record, and the bytes before its "=" (up to
        // seven, packed, their number in the top byte).
        TokenTable subjectKeys;
        std::vector<std::vector<std::uint32_t>> subjectKeyRecords;
        std::vector<std::vector<std::uint64_t>> subjectKeyBefore;

        // A question word of a record (forEachQuestionWord), in the record's
        // line, and its hashToken().
        struct Word {
            std::string_view text;
            std::uint64_t hash = 0;
        };
        // Adds a record of `lines` after those indexed, with its line's shape
        // and question words; the words' lists take it at settle().
        void add(std::uint32_t record, const LineShape& shape, std::span<const Word> words,
                 RecordSpan lines);
        // Puts the records added since the last call into the lists.
        void settle();
        // Adds a settled shard of later records of the same lines. Gives up,
        // leaving the shard part-joined, once `progress` (if any) says not to go on.
        void append(const Shard& later, RecordSpan lines, BuildProgress* progress = nullptr);
        std::span<const std::uint32_t> list(std::uint32_t id) const;

        // The id of question word `word` of `lines`, the lines indexed; kMissing
        // when no record holds it.
        std::uint32_t findWord(std::string_view word, RecordSpan lines) const;
        // The bytes of word `id`.
        std::string_view wordText(std::uint32_t id, RecordSpan lines) const;

    private:
        // The id of `word`, which lies in the line of `record`: a new one when
        // it is new, first met there.
        std::uint32_t internWord(const Word& word, std::uint32_t record, RecordSpan lines);
        // Where word `id` begins: the line of its first record, and the offset.
        std::string_view firstLineOf(std::uint32_t id, RecordSpan lines) const {
            std::uint32_t record;
            if (id >= listedWords) {
                record = unlistedFirst[id - listedWords];
            } else {
                const std::span<const std::uint32_t> records = list(id);
                if (records.empty())
                    return {};
                record = records.front();
            }
            return record < lines.size() ? lines.at(record) : std::string_view();
        }
        std::size_t wordOffset(std::uint32_t id) const {
            return wordOffsets[id] != kFarOffset ? wordOffsets[id]
                                                 : valueKeptApart(farOffsets, id, kFarOffset);
        }
        bool wordIs(std::uint32_t id, std::string_view word, RecordSpan lines) const {
            const std::string_view line = firstLineOf(id, lines);
            const std::size_t offset = wordOffset(id);
            const std::size_t end = offset + word.size();
            return end <= line.size() && (end == line.size() || line[end] == ' ') &&
                   std::memcmp(line.data() + offset, word.data(), word.size()) == 0;
        }
        // Lays the lists out afresh, each list's records followed by those
        // `forEachMore(take)` gives it through `take(id, records)`; long lists
        // get room behind them `withRoom`.
        template <typename ForEachMore> void relayOut(bool withRoom, ForEachMore&& forEachMore);
        // Lays the lists out afresh with the records of `later` behind them, its
        // word `id` being word `mineOf[id]` here (kMissing: none).
        void joinLists(const Shard& later, const LargeVector<std::uint32_t>& mineOf);
        // Adds `extra[k]` records to the list of token id `ids[k]`.
        void addToLists(const std::vector<std::uint32_t>& ids,
                        const std::vector<std::span<const std::uint32_t>>& extra,
                        std::size_t extraRecords);
    };

    // What the index holds of the records, without its caches: what the index
    // file keeps. Nothing may be waiting to be settled.
    const Shard& built() const { return main_; }
    // An index of the content of generation `generation` made of what built()
    // gave; the caches are filled again as a build fills them.
    static ScoreIndex fromBuilt(Shard built, std::uint64_t generation);

private:
    void clear();
    // Adds the records of `data` after those indexed; gives up when `progress`
    // (if any) says not to go on.
    void addRecords(RecordSpan data, BuildProgress* progress);
    // Builds the bit tables of the commonest words ahead of the turns that need them.
    void prepareCommonWords();
    const std::vector<std::uint64_t>* bitsForWord(std::uint32_t id);
    // After many records were indexed at once: the commonest words' tables, and
    // room for the lengths of the records many turns will learn.
    void readyForTurns();

    std::uint64_t generation_ = 0;
    Shard main_;

    struct SubjectRecords {
        std::size_t coveredCount = 0;
        std::vector<std::uint32_t> records;
        std::size_t markedChecked = 0; // how many of `records` were looked up in `marked`
        std::vector<std::uint32_t> markedRecords;
    };
    std::unordered_map<std::string, SubjectRecords> subjects_;

    struct WordBits {
        std::uint64_t lastUse = 0;
        std::size_t coveredRecords = 0;
        std::vector<std::uint64_t> bits;
    };
    std::unordered_map<std::uint32_t, WordBits> wordBits_;
    std::uint64_t bitsUses_ = 0;
    std::uint64_t usesBeforeTurn_ = 0; // bitsUses_ at the last sync
};

} // namespace ilvea
