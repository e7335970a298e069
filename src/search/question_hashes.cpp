#include "search/question_hashes.h"

#include "knowledge/two_halves.h"
#include "search/record_shape.h"
#include "search/word_hash.h"

#include <algorithm>
#include <utility>

namespace ilvea {

namespace {

// Lays out `keyed`, (subject key hash, k) pairs in record order, as the part's
// holders of each subject key hash.
void listSubjectKeyHolders(QuestionHashes::Part& part, const std::vector<std::uint64_t>& keyed) {
    part.subjectKeyStarts.assign(QuestionHashes::kSubjectKeyHashes + 1, 0);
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

// Groups the part's records by their length code, in record order within each.
void groupByLength(QuestionHashes::Part& part) {
    const std::size_t records = part.end - part.first;
    part.lengthStarts.assign(QuestionHashes::kLongQuestion + 2, 0);
    for (const std::uint8_t code : part.lengthCodes)
        ++part.lengthStarts[code + 1u];
    for (std::size_t code = 1; code < part.lengthStarts.size(); ++code)
        part.lengthStarts[code] += part.lengthStarts[code - 1];
    part.byLength.resize(records);
    std::vector<std::uint32_t> nextOfLength(part.lengthStarts.begin(), part.lengthStarts.end() - 1);
    for (std::size_t k = 0; k < records; ++k)
        part.byLength[nextOfLength[part.lengthCodes[k]]++] = static_cast<std::uint32_t>(k);
}

// Hashes the records [first, end) into `part`; false once `stop` is set.
bool hashRange(QuestionHashes::Part& part, RecordSpan lines, std::size_t first, std::size_t end,
               const std::atomic<bool>& stop) {
    part.first = first;
    part.end = end;
    const std::size_t records = end - first;
    part.ends.reserve(records);
    part.lengthCodes.reserve(records);
    part.flags.reserve(records);
    // Room for about as many words as generated memories have, per record.
    part.hashes.reserve(records * 8);
    part.recordsWith.assign(std::size_t{1} << 16, 0);
    std::vector<std::uint64_t> keyed;
    constexpr std::size_t kStopCheckEvery = 4096;
    for (std::size_t record = first; record < end; ++record) {
        const std::size_t k = record - first;
        if (k % kStopCheckEvery == 0 && stop.load(std::memory_order_relaxed))
            return false;
        const std::string_view line = lines.at(record);
        const LineShape shape = shapeOf(line);
        const std::size_t length = shape.questionLength;
        part.lengthCodes.push_back(static_cast<std::uint8_t>(
            std::min<std::size_t>(length, QuestionHashes::kLongQuestion)));
        // Gathered on the side first: a line of too many words keeps none.
        std::uint16_t words[QuestionHashes::kMostWords];
        std::size_t count = 0;
        bool tooMany = false;
        forEachQuestionWord(line, length, [&](std::string_view word) {
            const std::uint16_t hash = QuestionHashes::hashOf(word);
            // A word the question holds twice counts once, and so does its hash.
            for (std::size_t at = 0; at < count; ++at)
                if (words[at] == hash)
                    return;
            if (count == QuestionHashes::kMostWords)
                tooMany = true;
            else
                words[count++] = hash;
        });
        if (tooMany)
            part.readTheLine.push_back(static_cast<std::uint32_t>(k));
        else
            part.hashes.insert(part.hashes.end(), words, words + count);
        for (std::size_t at = 0; at < count; ++at)
            ++part.recordsWith[words[at]];
        part.ends.push_back(static_cast<std::uint32_t>(part.hashes.size()));
        std::uint8_t flags = 0;
        if (shape.hasMarker) {
            flags |= QuestionHashes::kHasMarker;
            part.marked.push_back(static_cast<std::uint32_t>(k));
        }
        const std::size_t keysBefore = keyed.size();
        for (std::size_t sbj = shape.firstSubjectEnding; sbj != std::string_view::npos;
             sbj = findSubjectEnding(line, sbj)) {
            flags |= QuestionHashes::kHasSubjectEnding;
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
        part.flags.push_back(flags);
        if (flags != 0)
            part.flagged.push_back(static_cast<std::uint32_t>(k));
    }
    listSubjectKeyHolders(part, keyed);
    groupByLength(part);
    return true;
}

// Lists the holders of each hash of `part`; false once `stop` is set.
bool listHolders(QuestionHashes::Part& part, const std::atomic<bool>& stop) {
    const std::size_t records = part.end - part.first;
    // The holders of each hash, block after block: a count per (block, hash),
    // then each record's hashes put in place, in record order. Counted block
    // by block, so that the counts in use stay in the cache.
    constexpr std::size_t kHashes = std::size_t{1} << 16;
    constexpr unsigned kBlockBits = QuestionHashes::Part::kBlockBits;
    const std::size_t blocks = (records + QuestionHashes::Part::kBlockRecords - 1) >> kBlockBits;
    std::vector<std::uint32_t> next(kHashes * blocks, 0);
    for (std::size_t k = 0; k < records; ++k) {
        const std::size_t block = (k >> kBlockBits) * kHashes;
        for (std::size_t at = part.hashesOf(k); at < part.ends[k]; ++at)
            ++next[block + part.hashes[at]];
    }
    part.blocks = blocks;
    part.holderStarts.resize(kHashes * blocks + 1);
    std::uint32_t start = 0;
    for (std::size_t hash = 0; hash < kHashes; ++hash)
        for (std::size_t block = 0; block < blocks; ++block) {
            part.holderStarts[hash * blocks + block] = start;
            start += std::exchange(next[block * kHashes + hash], start);
        }
    part.holderStarts.back() = start;
    if (stop.load(std::memory_order_relaxed))
        return false;
    part.holders.resize(part.hashes.size());
    for (std::size_t k = 0; k < records; ++k) {
        const std::size_t block = (k >> kBlockBits) * kHashes;
        for (std::size_t at = part.hashesOf(k); at < part.ends[k]; ++at)
            part.holders[next[block + part.hashes[at]]++] = static_cast<std::uint16_t>(k);
    }
    return true;
}

} // namespace

std::uint16_t QuestionHashes::hashOf(std::string_view word) {
    return static_cast<std::uint16_t>(hashToken(word) >> 48);
}

std::uint16_t QuestionHashes::subjectKeyHashOf(std::string_view key) {
    static_assert(kSubjectKeyHashes == std::size_t{1} << 12);
    return static_cast<std::uint16_t>(hashToken(key) >> (64 - 12));
}

bool QuestionHashes::build(RecordSpan lines, const std::atomic<bool>& stop) {
    parts_.clear();
    size_ = 0;
    recordsWith_.clear();
    Part halves[2];
    std::atomic<bool> stopped{false};
    const bool split =
        inTwoHalves(0, lines.size(), [&](std::size_t from, std::size_t to, std::size_t half) {
            if (!hashRange(halves[half], lines, from, to, stop))
                stopped.store(true, std::memory_order_relaxed);
        });
    if (stopped.load(std::memory_order_relaxed) || stop.load(std::memory_order_relaxed))
        return false;
    recordsWith_ = std::move(halves[0].recordsWith);
    if (split)
        for (std::size_t hash = 0; hash < recordsWith_.size(); ++hash)
            recordsWith_[hash] += halves[1].recordsWith[hash];
    std::vector<std::uint32_t>().swap(halves[0].recordsWith);
    std::vector<std::uint32_t>().swap(halves[1].recordsWith);
    parts_.push_back(std::move(halves[0]));
    if (split)
        parts_.push_back(std::move(halves[1]));
    size_ = lines.size();
    return true;
}

bool QuestionHashes::listHolders(const std::atomic<bool>& stop) {
    std::atomic<bool> stopped{false};
    inTwoHalves(0, size_, [&](std::size_t, std::size_t, std::size_t half) {
        if (half < parts_.size() && !ilvea::listHolders(parts_[half], stop))
            stopped.store(true, std::memory_order_relaxed);
    });
    return !stopped.load(std::memory_order_relaxed);
}

void QuestionHashes::extend(RecordSpan lines) {
    if (lines.size() <= size_)
        return;
    const std::atomic<bool> never{false};
    Part part;
    hashRange(part, lines, size_, lines.size(), never);
    if (recordsWith_.empty())
        recordsWith_ = std::move(part.recordsWith);
    else
        for (std::size_t hash = 0; hash < recordsWith_.size(); ++hash)
            recordsWith_[hash] += part.recordsWith[hash];
    std::vector<std::uint32_t>().swap(part.recordsWith);
    ilvea::listHolders(part, never);
    parts_.push_back(std::move(part));
    size_ = lines.size();
}

} // namespace ilvea
