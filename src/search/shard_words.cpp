// How a shard of the score index finds its question words: by hash in its slots,
// checking each candidate against the line it was first read from.
#include "search/score_index.h"

#include <algorithm>
#include <cstring>

namespace ilvea {

// A question word always ends at a space: its question is cut before " s=" or " ~ ".
std::string_view ScoreIndex::Shard::wordText(std::uint32_t id, RecordSpan lines) const {
    const std::string_view line = firstLineOf(id, lines);
    const std::size_t offset = std::min(wordOffset(id), line.size());
    const std::size_t end = line.find(' ', offset);
    return line.substr(offset, end == std::string_view::npos ? line.size() - offset : end - offset);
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
            wordOffsets.push_back(static_cast<std::uint8_t>(offset));
        }
        unlistedFirst.push_back(record);
    }
    return id;
}

} // namespace ilvea
