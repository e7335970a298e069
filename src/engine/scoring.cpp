// Scoring: the same trace lines, candidates, best score and subject history as
// cutting and comparing every record afresh. Through the index, only the records
// that share a word with the input, carry "$v" or contain the subject are looked
// at; right after a load, one pass over the records is cheaper than building it.

#include "engine/record_shape.h"
#include "engine/scoring_walks.h"
#include "engine/turn.h"
#include "knowledge/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ilvea {

namespace {

using scoring::BestRecords;
using scoring::Cursor;
using scoring::lengthPenalty;
using scoring::scoreByScanning;
using scoring::scoreByWordCounts;
using scoring::scoreStream;

// What counting one word's bit table for 64 records costs, against testing one
// record against one list, as measured on generated memories (about 11 to 5).
constexpr std::size_t kCountingCost = 11;
constexpr std::size_t kListCost = 5;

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

// The first records see the subject history of earlier turns, one slot shifted
// per record; they are scored the long way.
std::int32_t earlyRecordScore(std::string_view line, std::size_t record,
                              const std::array<std::string, 6>& history,
                              const std::string& SUBJECTS, const std::vector<InputWord>& words,
                              std::size_t inputLength) {
    const std::size_t questionLength = questionLengthOf(line);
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
    return score + lengthPenalty(inputLength, static_cast<std::uint32_t>(questionLength));
}

// Scores the records from index 5 of the loaded range, which all see the current
// subject in every history slot: through the index, looking only at records that
// can still reach the best score.
void scoreLaterRecords(Conversation& c, const std::vector<InputWord>& words,
                       std::size_t inputLength, std::size_t loaded, BestRecords& best) {
    ScoreIndex& index = c.scoreIndex;
    const auto first = std::uint32_t{5};
    const auto end = static_cast<std::uint32_t>(loaded);

    // Every list such a record can gain points from: one per input word, "$v", and
    // the subject, which all five history slots hold from there on.
    std::vector<Cursor> wordLists;
    for (const InputWord& w : words)
        if (const std::span<const std::uint32_t> records = index.postings(w.word); !records.empty())
            wordLists.push_back({records, 0, 10 * w.occurrences, index.bitsFor(w.word)});
    const std::span<const std::uint32_t> marked = index.markedRecords();
    const std::span<const std::uint32_t> subjectRecords =
        c.SUBJECTS.empty() ? std::span<const std::uint32_t>()
                           : index.recordsContaining(c.DATA, c.SUBJECTS);
    std::vector<Cursor> bonuses;
    std::int32_t bonusMax = 0;
    if (!marked.empty()) {
        bonuses.push_back({marked, 0, 1});
        bonusMax += 1;
    }
    if (!c.SUBJECTS.empty()) {
        bonuses.push_back({subjectRecords, 0, 6});
        bonusMax += 6;
    }
    std::vector<Cursor> lists = wordLists;
    lists.insert(lists.end(), bonuses.begin(), bonuses.end());
    if (lists.empty())
        return;

    if (wordLists.empty()) {
        // No record holds a word of the input: the best any can do is both bonuses
        // without a length penalty, and such records all hold the subject and "$v".
        if (bonuses.size() == 2) {
            BestRecords both = best;
            scoreStream({index.markedRecordsContaining(c.DATA, c.SUBJECTS)}, lists, first, end,
                        SIZE_MAX, 0, index, inputLength, both);
            if (both.best >= bonusMax) {
                best = std::move(both);
                return;
            }
        }
        std::vector<std::span<const std::uint32_t>> stream;
        for (const Cursor& cursor : bonuses)
            stream.push_back(cursor.records);
        scoreStream(stream, lists, first, end, SIZE_MAX, 0, index, inputLength, best);
        return;
    }

    // A first look at some records of the rarest word gives a score the winners
    // must reach at least.
    std::sort(wordLists.begin(), wordLists.end(),
              [](const Cursor& a, const Cursor& b) { return a.records.size() < b.records.size(); });
    BestRecords probe = best;
    scoreStream({wordLists.front().records}, lists, first, end, 2048, 0, index, inputLength, probe);
    const std::int32_t floor = probe.best;

    // A record holding only the most common words, whose points together stay below
    // that score, cannot win: only the other lists are walked.
    std::int32_t commonPoints = bonusMax;
    std::size_t essential = wordLists.size();
    while (essential > 0 && commonPoints + wordLists[essential - 1].points < floor)
        commonPoints += wordLists[--essential].points;
    std::vector<std::span<const std::uint32_t>> stream;
    std::size_t streamed = 0;
    for (std::size_t k = 0; k < essential; ++k) {
        stream.push_back(wordLists[k].records);
        streamed += wordLists[k].records.size();
    }
    // Records without any word can win only on their bonuses.
    if (bonusMax >= floor)
        for (const Cursor& cursor : bonuses) {
            stream.push_back(cursor.records);
            streamed += cursor.records.size();
        }

    // Counting goes over every record, 64 at a time, once for each word occurrence
    // with a bit table and once to pick the records that can win; the walk along
    // the lists tests each of their records against every list.
    const bool countingWorks = floor > bonusMax;
    bool count = false;
    switch (index.walk()) {
    case ScoreIndex::Walk::Automatic: {
        const std::size_t recordWords = (end - first) / 64 + 1;
        std::size_t countingCost = recordWords;
        for (const Cursor& w : wordLists)
            countingCost +=
                static_cast<std::size_t>(w.points / 10) * (w.bits ? recordWords : w.records.size());
        count = countingWorks && countingCost * kCountingCost < streamed * lists.size() * kListCost;
        break;
    }
    case ScoreIndex::Walk::RecordLists:
    case ScoreIndex::Walk::Scan: // never here: a scan does without the index
        break;
    case ScoreIndex::Walk::WordCounts:
        count = countingWorks;
        break;
    }
    if (count)
        scoreByWordCounts(wordLists, subjectRecords, marked, first, end, floor, index, inputLength,
                          best);
    else
        scoreStream(stream, lists, first, end, SIZE_MAX, floor, index, inputLength, best);
}
} // namespace

void scoreAndCollect(Conversation& c, std::string& INPUT, TurnHost& host) {
    host.trace("processsing " + INPUT);
    INPUT += " ";

    ScoreIndex& index = c.scoreIndex;
    const bool scan = index.scanInstead(c.DATA);
    if (!scan)
        index.sync(c.DATA);
    const std::size_t count = c.DATA.size();
    const std::size_t loaded =
        c.NUMOFLINES < 0 ? 0 : std::min<std::size_t>(count, std::size_t(c.NUMOFLINES) + 1);
    const std::array<std::string, 6> history = c.TRACKSUBJECT;
    const std::vector<InputWord> words = wordsOf(INPUT);

    BestRecords best;
    for (std::size_t record = 0; record < std::min<std::size_t>(loaded, 5); ++record)
        best.consider(
            static_cast<std::uint32_t>(record),
            earlyRecordScore(c.DATA[record], record, history, c.SUBJECTS, words, INPUT.size()));

    if (loaded > 5 && scan) {
        std::vector<scoring::WordPoints> points;
        for (const InputWord& w : words)
            points.push_back({w.word, 10 * w.occurrences});
        scoreByScanning(c.DATA, points, c.SUBJECTS, 5, static_cast<std::uint32_t>(loaded),
                        INPUT.size(), best);
    } else if (loaded > 5) {
        scoreLaterRecords(c, words, INPUT.size(), loaded, best);
    }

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
