#pragma once
// The search's index of the records, made in a fraction of a scan's time.
//
// For each 16-bit hash of a question word, the records holding a word of that
// hash (their holders), block by block; and per record its question length
// (one byte) and whether its line holds "$v" or ".sbj". From these a walk
// bounds a record's score from above without reading its line, and scores on
// the line only the records whose bound reaches the best score so far: the
// results of a scan, at a fraction of its cost. No record's own list of hashes
// is kept: the holders' lists give the same points, at half the memory.

#include "knowledge/record_list.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ilvea {

class QuestionHashes {
public:
    // A record with more distinct words than this is in no holders' list: its
    // line is read.
    static constexpr std::size_t kMostWords = 254;
    static constexpr std::size_t kHashes = std::size_t{1} << 16;
    // Records are grouped in blocks of kBlockRecords, and kept in the holders'
    // lists as their place in their block.
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::size_t kBlockRecords = std::size_t{1} << kBlockBits;

    static std::uint16_t hashOf(std::string_view word);
    static std::uint16_t subjectKeyHashOf(std::string_view key);

    // Hashes `lines`, large runs in two halves at once. Gives up, returning
    // false and holding nothing, once `stop` is set.
    bool build(RecordSpan lines, const std::atomic<bool>& stop);
    // Hashes the records of `lines` beyond those hashed, as a part of their own.
    void extend(RecordSpan lines);

    // How many records, from the first on, are hashed.
    std::size_t size() const { return size_; }
    // How many of them hold a word of hash `hash`.
    std::uint32_t recordsWith(std::uint16_t hash) const {
        return recordsWith_.empty() ? 0 : recordsWith_[hash];
    }

    // The holders of one block: those of hash h are
    // holders[starts[h], starts[h + 1]), ascending; but a hash held by so many
    // of the block's records that a bit per record takes less room than its
    // list is kept as those bits instead (its list is empty).
    struct Block {
        static constexpr std::size_t kWords = kBlockRecords / 64;
        // From this many holders on, a hash's bits take less room than its list.
        static constexpr std::uint32_t kDenseFrom = kBlockRecords / 16;
        struct Dense {
            std::uint16_t hash = 0;
            std::uint32_t holders = 0;
        };

        std::vector<std::uint32_t> starts;
        std::vector<std::uint16_t> holders;
        // Ascending by hash; dense[i]'s bits are bits[i * kWords, (i + 1) * kWords).
        std::vector<Dense> dense;
        std::vector<std::uint64_t> bits;

        std::span<const std::uint16_t> of(std::uint16_t hash) const {
            return {holders.data() + starts[hash], starts[hash + 1u] - starts[hash]};
        }
        // The bits of a dense hash, else null.
        const std::uint64_t* bitsOf(std::uint16_t hash) const {
            const auto at =
                std::lower_bound(dense.begin(), dense.end(), hash,
                                 [](const Dense& d, std::uint16_t h) { return d.hash < h; });
            if (at == dense.end() || at->hash != hash)
                return nullptr;
            return bits.data() + static_cast<std::size_t>(at - dense.begin()) * kWords;
        }
        // How many of the block's records hold hash `hash`.
        std::size_t holdersOf(std::uint16_t hash) const {
            if (const std::size_t listed = starts[hash + 1u] - starts[hash]; listed > 0)
                return listed;
            const auto at =
                std::lower_bound(dense.begin(), dense.end(), hash,
                                 [](const Dense& d, std::uint16_t h) { return d.hash < h; });
            return at != dense.end() && at->hash == hash ? at->holders : 0;
        }
    };

    // The records [first, end) of one stretch hashed at once; k counts from
    // first, and block b holds k from b * kBlockRecords on.
    struct Part {
        std::size_t first = 0;
        std::size_t end = 0;
        std::vector<Block> blocks;
        // Per record, together since a walk wants both at once: its question
        // length code (low byte) and its ScoreRule flags (high byte).
        std::vector<std::uint16_t> shapes;
        static std::uint8_t lengthCodeOf(std::uint16_t shape) { return shape & 0xFF; }
        static std::uint8_t flagsOf(std::uint16_t shape) { return shape >> 8; }
        // Per length code, how many records have it.
        std::vector<std::uint32_t> lengthCounts;
        // The records (k, ascending) with a flag, those that may hold "$v",
        // and those whose line is to be read.
        std::vector<std::uint32_t> flagged;
        std::vector<std::uint32_t> marked;
        std::vector<std::uint32_t> readTheLine;
        // The records (k, ascending) holding a subject key of hash h are
        // subjectKeyHolders[subjectKeyStarts[h], subjectKeyStarts[h + 1]).
        std::vector<std::uint32_t> subjectKeyStarts;
        std::vector<std::uint32_t> subjectKeyHolders;

        std::span<const std::uint32_t> subjectKeyHoldersOf(std::uint16_t keyHash) const {
            return std::span<const std::uint32_t>(subjectKeyHolders)
                .subspan(subjectKeyStarts[keyHash],
                         subjectKeyStarts[keyHash + 1u] - subjectKeyStarts[keyHash]);
        }
    };
    const std::vector<Part>& parts() const { return parts_; }

private:
    std::vector<Part> parts_;
    std::size_t size_ = 0;
    std::vector<std::uint32_t> recordsWith_;
};

} // namespace ilvea
