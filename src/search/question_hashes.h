#pragma once
// The search's index of the records, made in a fraction of a scan's time.
//
// It holds, per record, a 16-bit hash of each distinct word of its question
// text, its question length (one byte) and whether
// its line holds "$v" or ".sbj". From these a walk bounds each record's score
// from above without reading the line, and scores on the line only the records
// whose bound reaches the best score so far: the results of a scan, at a
// fraction of its cost.

#include "knowledge/record_list.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ilvea {

class QuestionHashes {
public:
    // A record with more distinct words than this keeps no hashes: its line is read.
    static constexpr std::size_t kMostWords = 254;
    // Its question length from here on is kept as this.
    static constexpr std::uint8_t kLongQuestion = 255;
    enum Flag : std::uint8_t { kHasMarker = 1, kHasSubjectEnding = 2 };

    static std::uint16_t hashOf(std::string_view word);
    // Subject keys (subjectKeyOf) are hashed to fewer values: a memory has few.
    static constexpr std::size_t kSubjectKeyHashes = std::size_t{1} << 12;
    static std::uint16_t subjectKeyHashOf(std::string_view key);

    // Hashes `lines`, large runs in two halves at once. Gives up, returning
    // false and holding nothing, once `stop` is set.
    bool build(RecordSpan lines, const std::atomic<bool>& stop);
    // Lists the records holding each hash (Part::holders), after build(), for
    // walks that follow rare words. Only the lists are written, so the hashes
    // can be walked meanwhile. False once `stop` is set, the lists then unfit.
    bool listHolders(const std::atomic<bool>& stop);
    // Hashes the records of `lines` beyond those hashed, as a part of their own
    // with its holders listed.
    void extend(RecordSpan lines);

    // How many records, from the first on, are hashed.
    std::size_t size() const { return size_; }
    // How many of them hold a word of hash `hash`.
    std::uint32_t recordsWith(std::uint16_t hash) const {
        return recordsWith_.empty() ? 0 : recordsWith_[hash];
    }

    // The records [first, end) of one stretch hashed at once; k counts from first.
    struct Part {
        std::size_t first = 0;
        std::size_t end = 0;
        // Record k's hashes are hashes[ends[k - 1], ends[k]) (from 0 for the first).
        std::vector<std::uint16_t> hashes;
        std::vector<std::uint32_t> ends;
        std::vector<std::uint8_t> lengthCodes;
        std::vector<std::uint8_t> flags;
        // The records (k) with a flag, those with kHasMarker, and those whose
        // line is to be read.
        std::vector<std::uint32_t> flagged;
        std::vector<std::uint32_t> marked;
        std::vector<std::uint32_t> readTheLine;
        // The records (k, ascending) holding a subject key of hash h are
        // subjectKeyHolders[subjectKeyStarts[h], subjectKeyStarts[h + 1]).
        std::vector<std::uint32_t> subjectKeyStarts;
        std::vector<std::uint32_t> subjectKeyHolders;
        // Per hash, how many of the part's records hold a word of it.
        std::vector<std::uint32_t> recordsWith;
        // The records (k, ascending) of length code c are
        // byLength[lengthStarts[c], lengthStarts[c + 1]).
        std::vector<std::uint32_t> lengthStarts;
        std::vector<std::uint32_t> byLength;
        // Once listed (listHolders), the records holding each hash, so that a
        // walk after a rare word's records need not pass over every record's
        // hashes. The records are grouped in blocks of kBlockRecords and kept as
        // their place in their block. With s = h * blocks + b, those of block b
        // holding hash h (ascending) are holders[holderStarts[s], holderStarts[s + 1]).
        static constexpr unsigned kBlockBits = 16;
        static constexpr std::size_t kBlockRecords = std::size_t{1} << kBlockBits;
        std::size_t blocks = 0;
        std::vector<std::uint32_t> holderStarts;
        std::vector<std::uint16_t> holders;

        std::size_t hashesOf(std::size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
        // How many of the part's records hold hash `hash`.
        std::size_t holdersOf(std::uint16_t hash) const {
            return holderStarts[(hash + 1u) * blocks] - holderStarts[hash * blocks];
        }
        // The places in block `block` of the records holding hash `hash`, ascending.
        std::span<const std::uint16_t> holdersIn(std::uint16_t hash, std::size_t block) const {
            const std::size_t s = hash * blocks + block;
            return {holders.data() + holderStarts[s], holderStarts[s + 1] - holderStarts[s]};
        }
    };
    const std::vector<Part>& parts() const { return parts_; }

private:
    std::vector<Part> parts_;
    std::size_t size_ = 0;
    std::vector<std::uint32_t> recordsWith_;
};

} // namespace ilvea
