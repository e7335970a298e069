// How a shard of the score index finds its question words: by hash in its slots,
// checking each candidate against the line it was first read from.
#include "search/score_index.h"

#include <algorithm>
#include <cstring>

namespace ilvea {

std::size_t ScoreIndex::Shard::wordOffset(std::uint32_t id) const {
    if (wordOffsets[id] != kFarOffset)
        return wordOffsets[id];
    const std::uint64_t key = std::uint64_t{id} << 32;
    const auto far = std::lower_bound(farOffsets.begin(), farOffsets.end(), key);
    return far != farOffsets.end() && (*far >> 32) == id ? static_cast<std::uint32_t>(*far)
                                                         : kFarOffset;
}

std::string_view ScoreIndex::Shard::firstLineOf(std::uint32_t id, RecordSpan lines) const {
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

// A question word always ends at a space: its question is cut before " s=" or " ~ ".
std::string_view ScoreIndex::Shard::wordText(std::uint32_t id, RecordSpan lines) const {
    const std::string_view line = firstLineOf(id, lines);
    const std::size_t offset = std::min(wordOffset(id), line.size());
    const std::size_t end = line.find(' ', offset);
    return line.substr(offset, end == std::string_view::npos ? line.size() - offset : end - offset);
}

bool ScoreIndex::Shard::wordIs(std::uint32_t id, std::string_view word, RecordSpan lines) const {
    const std::string_view line = firstLineOf(id, lines);
    const std::size_t offset = wordOffset(id);
    const std::size_t end = offset + word.size();
    return end <= line.size() && (end == line.size() || line[end] == ' ') &&
           std::memcmp(line.data() + offset, word.data(), word.size()) == 0;
}

std::uint32_t ScoreIndex::Shard::findWord(std::string_view word, RecordSpan lines) const {
    return wordSlots.find(hashToken(word),
                          [&](std::uint32_t id) { return wordIs(id, word, lines); });
}

std::uint32_t ScoreIndex::Shard::internWord(const Word& word, std::uint32_t record,
                                            RecordSpan lines) {
    const auto count = static_cast<std::uint32_t>(wordCount());
    const std::uint32_t id = wordSlots.intern(
        word.hash, count, [&](std::uint32_t id) { return wordIs(id, word.text, lines); });
    if (id == count) {
        const auto offset = static_cast<std::uint64_t>(word.text.data() - lines.at(record).data());
        if (offset >= kFarOffset) {
            wordOffsets.push_back(kFarOffset);
            farOffsets.push_back((std::uint64_t{id} << 32) | offset);
        } else {
            wordOffsets.push_back(static_cast<std::uint16_t>(offset));
        }
        unlistedFirst.push_back(record);
    }
    return id;
}

} // namespace ilvea
