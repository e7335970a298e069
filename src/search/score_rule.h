#pragma once
// How a record scores against the input, in one place: every walk, the scan and
// the engine's scoring of the first records follow it.
//
// A record gains points for each input word that is a space-delimited token of
// its question text, for "$v" in its padded line, for each subject text its
// padded line contains (the current subject and the subject history's slots),
// and loses some when its question text is much longer or shorter than the input.

#include <cstddef>
#include <cstdint>

namespace ilvea::score_rule {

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

} // namespace ilvea::score_rule
