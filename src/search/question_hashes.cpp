#include "search/question_hashes.h"

#include "knowledge/two_halves.h"
#include "search/record_shape.h"
#include "search/score_rule.h"
#include "search/word_hash.h"

#include <algorithm>
#include <utility>

namespace ilvea {

namespace {

// Lays out `keyed`, (subject key hash, k) pairs in record order, as the part's
// holders of each subject key hash.
void listSubjectKeyHolders(QuestionHashes::Part& part, const std::vector<std::uint64_t>& keyed) {
    part.subjectKeyStarts.assign((std::size_t{1} << kSubjectKeyHashBits) + 1, 0);
    for (const std::uint64_t pair : keyed)
        ++part.subjectKeyStarts[(pair >> 32) + 1];
    for (std::size_t h = 1; h < part.subjectKeyStarts.size(); ++h)
        part.subjectKeyStarts[h] += part.subjectKeyStarts[h - 1];
    part.subjectKeyHolders.resize(keyed.size());
    std::vector<std::uint32_t> nextOfKey(part.subjectKeyStarts.begin(),
                                         part.subjectKeyStarts.end() - 1);
    for (const std::uint64_t pair : keyed)
        part.subjectKeyHolders[nextOfKey[pair >> 32]++] = static_cast<std::uint32_t>(pair);
}

// The records of one block as they are hashed, before they go into its lists.
struct BlockInProgress {
    // Per hash, the record (stamp) it was last met in, and how many of the
    // block's records hold it: one place to look at for both, word by word.
    struct Slot {
        std::uint32_t seenIn = 0;
        std::uint32_t count = 0;
    };
    std::vector<Slot> slots = std::vector<Slot>(QuestionHashes::kHashes);
    std::vector<std::uint16_t> hashes; // each record's distinct hashes, one after another
    std::vector<std::uint32_t> ends;   // where each record's hashes end
    // Per hash, its place among the block's dense ones, else -1.
    std::vector<std::int32_t> denseAt = std::vector<std::int32_t>(QuestionHashes::kHashes, -1);

    // Lays the block out as its holders' lists (or bits), in record order
    // within each, and adds its counts to `recordsWith`.
    QuestionHashes::Block laidOut(std::vector<std::uint32_t>& recordsWith) {
        using Block = QuestionHashes::Block;
        Block block;
        block.starts.resize(QuestionHashes::kHashes + 1);
        std::uint32_t start = 0;
        for (std::size_t hash = 0; hash < QuestionHashes::kHashes; ++hash) {
            block.starts[hash] = start;
            const std::uint32_t count = slots[hash].count;
            recordsWith[hash] += count;
            if (count >= Block::kDenseFrom) {
                denseAt[hash] = static_cast<std::int32_t>(block.dense.size());
                block.dense.push_back({static_cast<std::uint16_t>(hash), count});
                slots[hash].count = 0;
                continue;
            }
            start += std::exchange(slots[hash].count, start);
        }
        block.starts.back() = start;
        block.holders.resize(start);
        block.bits.assign(block.dense.size() * Block::kWords, 0);
        std::uint32_t from = 0;
        for (std::size_t place = 0; place < ends.size(); ++place) {
            for (std::uint32_t at = from; at < ends[place]; ++at) {
                const std::uint16_t hash = hashes[at];
                if (const std::int32_t d = denseAt[hash]; d >= 0)
                    block.bits[static_cast<std::size_t>(d) * Block::kWords + place / 64] |=
                        std::uint64_t{1} << (place % 64);
                else
                    block.holders[slots[hash].count++] = static_cast<std::uint16_t>(place);
            }
            from = ends[place];
        }
        for (const Block::Dense& d : block.dense)
            denseAt[d.hash] = -1;
        hashes.clear();
        ends.clear();
        for (Slot& slot : slots)
            slot.count = 0;
        return block;
    }
};

// Hashes the records [first, end) into `part`, adding to `recordsWith`; false
// once `stop` is set.
bool hashRange(QuestionHashes::Part& part, std::vector<std::uint32_t>& recordsWith,
               RecordSpan lines, std::size_t first, std::size_t end,
               const std::atomic<bool>& stop) {
    part.first = first;
    part.end = end;
    const std::size_t records = end - first;
    part.shapes.reserve(records);
    part.lengthCounts.assign(std::size_t{ScoreRule::kLongQuestion} + 1, 0);
    part.blocks.reserve((records + QuestionHashes::kBlockRecords - 1) >>
                        QuestionHashes::kBlockBits);
    recordsWith.assign(QuestionHashes::kHashes, 0);
    BlockInProgress block;
    std::vector<std::uint64_t> keyed;
    std::vector<std::uint16_t> words;
    std::uint32_t stamp = 0;
    constexpr std::size_t kStopCheckEvery = 4096;
    for (std::size_t record = first; record < end; ++record) {
        const std::size_t k = record - first;
        if (k % kStopCheckEvery == 0 && stop.load(std::memory_order_relaxed))
            return false;
        const std::string_view line = lines.at(record);
        const LineShape shape = shapeOf(line);
        const std::size_t length = shape.questionLength;
        const auto code =
            static_cast<std::uint8_t>(std::min<std::size_t>(length, ScoreRule::kLongQuestion));
        ++part.lengthCounts[code];
        // Gathered on the side first: a line of too many words keeps none. A
        // word the question holds twice counts once, and so does its hash.
        words.clear();
        ++stamp;
        forEachQuestionWord(line, length, [&](std::string_view word) {
            const std::uint16_t hash = QuestionHashes::hashOf(word);
            BlockInProgress::Slot& slot = block.slots[hash];
            if (slot.seenIn != stamp) {
                slot.seenIn = stamp;
                ++slot.count;
                words.push_back(hash);
            }
        });
        if (words.size() > QuestionHashes::kMostWords) {
            part.readTheLine.push_back(static_cast<std::uint32_t>(k));
            for (const std::uint16_t hash : words)
                --block.slots[hash].count;
        } else {
            block.hashes.insert(block.hashes.end(), words.begin(), words.end());
        }
        block.ends.push_back(static_cast<std::uint32_t>(block.hashes.size()));
        if (block.ends.size() == QuestionHashes::kBlockRecords)
            part.blocks.push_back(block.laidOut(recordsWith));
        std::uint8_t flags = 0;
        if (shape.hasMarker) {
            flags |= ScoreRule::kMayHoldMarker;
            part.marked.push_back(static_cast<std::uint32_t>(k));
        }
        const std::size_t keysBefore = keyed.size();
        for (std::size_t sbj = shape.firstSubjectEnding; sbj != std::string_view::npos;
             sbj = findSubjectEnding(line, sbj)) {
            flags |= ScoreRule::kHoldsSubjectEnding;
            const std::string_view key = subjectKeyOf(line, sbj);
            if (key.empty())
                continue;
            // (hash, k), each once per record.
            const std::uint64_t pair =
                std::uint64_t{QuestionHashes::subjectKeyHashOf(key)} << 32 | k;
            if (std::find(keyed.begin() + static_cast<std::ptrdiff_t>(keysBefore), keyed.end(),
                          pair) == keyed.end())
                keyed.push_back(pair);
        }
        part.shapes.push_back(static_cast<std::uint16_t>(code | flags << 8));
        if (flags != 0)
            part.flagged.push_back(static_cast<std::uint32_t>(k));
    }
    if (!block.ends.empty())
        part.blocks.push_back(block.laidOut(recordsWith));
    listSubjectKeyHolders(part, keyed);
    return true;
}

void addTo(std::vector<std::uint32_t>& total, std::vector<std::uint32_t>&& more) {
    if (total.empty()) {
        total = std::move(more);
        return;
    }
    for (std::size_t hash = 0; hash < total.size(); ++hash)
        total[hash] += more[hash];
}

} // namespace

std::uint16_t QuestionHashes::hashOf(std::string_view word) {
    return questionWordHash(word);
}

std::uint16_t QuestionHashes::subjectKeyHashOf(std::string_view key) {
    return subjectKeyHash(key);
}

bool QuestionHashes::build(RecordSpan lines, const std::atomic<bool>& stop) {
    parts_.clear();
    size_ = 0;
    recordsWith_.clear();
    Part halves[2];
    std::vector<std::uint32_t> recordsWith[2];
    std::atomic<bool> stopped{false};
    const bool split =
        inTwoHalves(0, lines.size(), [&](std::size_t from, std::size_t to, std::size_t half) {
            if (!hashRange(halves[half], recordsWith[half], lines, from, to, stop))
                stopped.store(true, std::memory_order_relaxed);
        });
    if (stopped.load(std::memory_order_relaxed) || stop.load(std::memory_order_relaxed))
        return false;
    addTo(recordsWith_, std::move(recordsWith[0]));
    parts_.push_back(std::move(halves[0]));
    if (split) {
        addTo(recordsWith_, std::move(recordsWith[1]));
        parts_.push_back(std::move(halves[1]));
    }
    size_ = lines.size();
    return true;
}

void QuestionHashes::extend(RecordSpan lines) {
    if (lines.size() <= size_)
        return;
    const std::atomic<bool> never{false};
    Part part;
    std::vector<std::uint32_t> recordsWith;
    hashRange(part, recordsWith, lines, size_, lines.size(), never);
    addTo(recordsWith_, std::move(recordsWith));
    parts_.push_back(std::move(part));
    size_ = lines.size();
}

} // namespace ilvea
