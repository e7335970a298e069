// Scoring: the same trace lines, candidates, best score and subject history as
// cutting and comparing every record afresh. The first records, which see the
// history of earlier turns' subjects, are scored here the long way; the searcher
// finds the best of the others.

#include "engine/scoring.h"

#include "knowledge/text.h"
#include "search/best_records.h"
#include "search/query.h"
#include "search/record_shape.h"
#include "search/score_rule.h"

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

// The input's words as the byte-by-byte scan finds them: a word ends at a space,
// is trimmed, and counts once per occurrence; words that trim to nothing are skipped.
std::vector<WordPoints> wordsOf(std::string_view INPUT) {
    std::vector<WordPoints> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < INPUT.size(); ++i) {
        if (INPUT[i] != ' ')
            continue;
        std::string word = trim(INPUT.substr(start, i - start));
        start = i + 1;
        if (word.empty())
            continue;
        auto it = std::find_if(words.begin(), words.end(),
                               [&](const WordPoints& w) { return w.word == word; });
        if (it == words.end())
            words.push_back({std::move(word), score_rule::kPointsPerWord});
        else
            it->points += score_rule::kPointsPerWord;
    }
    return words;
}

// The first records see the subject history of earlier turns, one slot shifted
// per record; they are scored the long way.
std::int32_t earlyRecordScore(std::string_view line, std::size_t record,
                              const std::array<std::string, 6>& history, const Query& query) {
    const std::size_t questionLength = questionLengthOf(line);
    const std::string TEMP2 = " " + std::string(line) + " ";
    std::int32_t score = 0;
    if (contains(TEMP2, "$v"))
        score += score_rule::kMarkerBonus;
    if (contains(TEMP2, query.subject))
        score += score_rule::kSubjectBonus;
    for (std::size_t k = 1; k <= score_rule::kHistorySlots; ++k) {
        const std::string& slot = k <= record ? query.subject : history[k - record - 1];
        if (contains(TEMP2, slot))
            score += score_rule::kSubjectBonus;
    }
    const std::string_view TEMP = std::string_view(TEMP2).substr(0, questionLength);
    for (const WordPoints& w : query.words)
        if (contains(TEMP, " " + w.word + " "))
            score += w.points;
    return score +
           score_rule::lengthPenalty(query.inputLength, static_cast<std::uint32_t>(questionLength));
}

} // namespace

void scoreAndCollect(Conversation& c, std::string& INPUT, TurnHost& host) {
    host.trace("processsing " + INPUT);
    INPUT += " ";

    const std::size_t count = c.DATA.size();
    const std::size_t loaded =
        c.NUMOFLINES < 0 ? 0 : std::min<std::size_t>(count, std::size_t(c.NUMOFLINES) + 1);
    const std::array<std::string, 6> history = c.TRACKSUBJECT;
    const Query query{wordsOf(INPUT), c.SUBJECTS, INPUT.size()};

    BestRecords best;
    const std::size_t early = std::min<std::size_t>(loaded, score_rule::kHistorySlots);
    for (std::size_t record = 0; record < early; ++record)
        best.consider(static_cast<std::uint32_t>(record),
                      earlyRecordScore(c.DATA[record], record, history, query));
    // From there on every history slot holds the current subject.
    c.searcher.score(c.DATA, query, static_cast<std::uint32_t>(score_rule::kHistorySlots),
                     static_cast<std::uint32_t>(loaded), best);

    for (const std::uint32_t record : best.records) {
        c.THERESULTS.emplace_back(c.DATA[record]);
        host.trace(std::string(c.DATA[record]) + " " + std::to_string(best.best));
    }

    // The history shifts once per record visited, the current subject entering slot 0.
    const std::size_t shifts = std::min<std::size_t>(count, 6);
    for (std::size_t k = 0; k < 6; ++k)
        c.TRACKSUBJECT[k] = k < shifts ? c.SUBJECTS : history[k - shifts];
}

} // namespace ilvea
