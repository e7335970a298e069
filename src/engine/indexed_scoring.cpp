// Scoring through the index: the same trace lines, candidates, best score and
// subject history as cutting and comparing every record afresh, but only the
// records that share a word with the input, carry "$v" or contain the subject
// are looked at.

#include "engine/indexed_scoring.h"

#include "engine/turn.h"
#include "knowledge/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ilvea {

namespace {

struct InputWord {
    std::string word;
    std::int32_t occurrences = 0;
};

// The input's words as the byte-by-byte scan finds them: a word ends at a space,
// is trimmed, and counts once per occurrence; words that trim to nothing are skipped.
std::vector<InputWord> wordsOf(std::string_view INPUT) {
    std::vector<InputWord> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < INPUT.size(); ++i) {
        if (INPUT[i] != ' ')
            continue;
        std::string word = trim(INPUT.substr(start, i - start));
        start = i + 1;
        if (word.empty())
            continue;
        auto it = std::find_if(words.begin(), words.end(),
                               [&](const InputWord& w) { return w.word == word; });
        if (it == words.end())
            words.push_back({std::move(word), 1});
        else
            ++it->occurrences;
    }
    return words;
}

std::int32_t lengthPenalty(std::size_t inputLength, std::uint32_t questionLength) {
    const auto d =
        static_cast<std::int64_t>(inputLength) - static_cast<std::int64_t>(questionLength);
    return (d > 1 || d < -1) ? -5 : 0;
}

// The first records see the subject history of earlier turns, one slot shifted
// per record; they are scored the long way.
std::int32_t earlyRecordScore(std::string_view line, std::size_t record,
                              const std::array<std::string, 6>& history,
                              const std::string& SUBJECTS, const std::vector<InputWord>& words,
                              std::size_t inputLength, std::uint32_t questionLength) {
    const std::string TEMP2 = " " + std::string(line) + " ";
    std::int32_t score = 0;
    if (contains(TEMP2, "$v"))
        ++score;
    if (contains(TEMP2, SUBJECTS))
        ++score;
    for (std::size_t k = 1; k <= 5; ++k) {
        const std::string& slot = k <= record ? SUBJECTS : history[k - record - 1];
        if (contains(TEMP2, slot))
            ++score;
    }
    const std::string_view TEMP = std::string_view(TEMP2).substr(0, questionLength);
    for (const InputWord& w : words)
        if (contains(TEMP, " " + w.word + " "))
            score += 10 * w.occurrences;
    return score + lengthPenalty(inputLength, questionLength);
}

} // namespace

void scoreAndCollectIndexed(Conversation& c, std::string& INPUT, TurnHost& host) {
    host.trace("processsing " + INPUT);
    INPUT += " ";

    ScoreIndex& index = c.scoreIndex;
    index.sync(c.DATA);
    const std::size_t count = c.DATA.size();
    const std::size_t loaded =
        c.NUMOFLINES < 0 ? 0 : std::min<std::size_t>(count, std::size_t(c.NUMOFLINES) + 1);
    const std::array<std::string, 6> history = c.TRACKSUBJECT;
    const std::vector<InputWord> words = wordsOf(INPUT);

    // Accumulate word points and bonuses for the records at index 5 and above;
    // every record touched this turn carries the current epoch.
    if (++index.epoch == 0) {
        std::fill(index.epochOf.begin(), index.epochOf.end(), 0);
        index.epoch = 1;
    }
    std::vector<std::uint32_t> touched;
    const auto add = [&](std::uint32_t record, std::int32_t points) {
        if (index.epochOf[record] != index.epoch) {
            index.epochOf[record] = index.epoch;
            index.points[record] = 0;
            touched.push_back(record);
        }
        index.points[record] += points;
    };
    const auto addAll = [&](const std::vector<std::uint32_t>& records, std::int32_t points) {
        for (auto it = std::lower_bound(records.begin(), records.end(), 5u);
             it != records.end() && *it < loaded; ++it)
            add(*it, points);
    };
    for (const InputWord& w : words)
        if (const std::vector<std::uint32_t>* list = index.postings(w.word))
            addAll(*list, 10 * w.occurrences);
    addAll(index.markedRecords(), 1);
    // From the sixth record on, all five history slots hold the current subject.
    if (!c.SUBJECTS.empty())
        addAll(index.recordsContaining(c.DATA, c.SUBJECTS), 6);

    std::vector<std::pair<std::uint32_t, std::int32_t>> scored;
    scored.reserve(touched.size() + 5);
    for (std::size_t record = 0; record < std::min<std::size_t>(loaded, 5); ++record)
        scored.emplace_back(record,
                            earlyRecordScore(c.DATA[record], record, history, c.SUBJECTS, words,
                                             INPUT.size(), index.questionLength(record)));
    for (const std::uint32_t record : touched)
        scored.emplace_back(record, index.points[record] +
                                        lengthPenalty(INPUT.size(), index.questionLength(record)));

    std::int32_t BIGGEST = 1;
    for (const auto& [record, score] : scored)
        BIGGEST = std::max(BIGGEST, score);
    std::vector<std::uint32_t> best;
    for (const auto& [record, score] : scored)
        if (score == BIGGEST)
            best.push_back(record);
    std::sort(best.begin(), best.end());
    for (const std::uint32_t record : best) {
        c.THERESULTS.emplace_back(c.DATA[record]);
        host.trace(std::string(c.DATA[record]) + " " + std::to_string(BIGGEST));
    }

    // The history shifts once per record visited, the current subject entering slot 0.
    const std::size_t shifts = std::min<std::size_t>(count, 6);
    for (std::size_t k = 0; k < 6; ++k)
        c.TRACKSUBJECT[k] = k < shifts ? c.SUBJECTS : history[k - shifts];
}

} // namespace ilvea
