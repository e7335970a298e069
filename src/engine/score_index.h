#pragma once
// An index over the memory that lets a turn score only the records that can
// possibly win, with results identical to scoring every record afresh.
//
// A record's score is its word matches (10 per input word that is a
// space-delimited token of its question text), small bonuses ("$v", the subject)
// and a length penalty. Records that share no word with the input, carry no
// "$v" and do not contain the subject score 0 or less and can never be
// candidates, so only the records found through the index need a score.

#include "engine/token_table.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ilvea {

class RecordList;

class ScoreIndex {
public:
    // Brings the index up to date with `data`: records appended since the last
    // call are added; a list whose content was replaced is indexed afresh.
    void sync(const RecordList& data);

    // Length of the record's question text (its padded line cut before the
    // first " s=", else before the first " ~ ", else empty).
    std::uint32_t questionLength(std::size_t record) const { return main_.questionLength[record]; }

    // Records (ascending) whose question text holds `token` between spaces.
    // Empty when no record holds it.
    std::span<const std::uint32_t> postings(std::string_view token) const;

    // Records (ascending) that contain "$v".
    std::span<const std::uint32_t> markedRecords() const { return main_.marked; }

    // Records (ascending) whose padded line contains `subject`; cached per subject.
    std::span<const std::uint32_t> recordsContaining(const RecordList& data,
                                                     const std::string& subject);
    // Those of them that also contain "$v"; cached per subject.
    std::span<const std::uint32_t> markedRecordsContaining(const RecordList& data,
                                                           const std::string& subject);

    // For a common word, a bit per record telling whether its question text holds
    // the word: testing a record is then one load instead of a search. Null for
    // rare words, whose sorted list is searched quickly enough.
    const std::vector<std::uint64_t>* bitsFor(std::string_view token);

    std::size_t indexedCount() const { return main_.questionLength.size(); }

    // How a turn goes through the records that can win. Automatic picks the
    // cheapest for each turn; the others are there so that tests can hold them
    // all to the same results. Scan goes over every record without the index.
    enum class Walk { Automatic, RecordLists, WordCounts, Scan };
    void setWalk(Walk walk) { walk_ = walk; }
    Walk walk() const { return walk_; }

    // Whether a turn over `data` had better scan its records than use the index.
    // Building the index costs several scans, which pays only from the second
    // turn over the same content: so the first turn after a load scans, and the
    // next one builds the index.
    bool scanInstead(const RecordList& data);

    // The index of a run of records; large runs are indexed in two halves at once.
    struct Shard {
        TokenTable tokens;
        std::vector<std::vector<std::uint32_t>> postings;
        std::vector<std::uint32_t> questionLength;
        std::vector<std::uint32_t> marked;
        // Every ".sbj" in a record, keyed by the text from the last "=" before it
        // to its end ("=bio.sbj"): a record can contain a subject only if it has
        // the subject's own key, so only those records need a search.
        TokenTable subjectKeys;
        std::vector<std::vector<std::uint32_t>> subjectKeyRecords;

        void add(std::uint32_t record, std::string_view line);
        void append(const Shard& later);
    };

private:
    void clear();

    std::uint64_t generation_ = 0;
    Walk walk_ = Walk::Automatic;
    std::uint64_t scannedGeneration_ = 0;
    Shard main_;

    struct SubjectRecords {
        std::size_t coveredCount = 0;
        std::vector<std::uint32_t> records;
        std::size_t markedChecked = 0; // how many of `records` were looked up in `marked`
        std::vector<std::uint32_t> markedRecords;
    };
    std::unordered_map<std::string, SubjectRecords> subjects_;

    struct WordBits {
        std::size_t coveredRecords = 0;
        std::vector<std::uint64_t> bits;
    };
    std::unordered_map<std::uint32_t, WordBits> wordBits_;
    std::string padded_;
};

} // namespace ilvea
