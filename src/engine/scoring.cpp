// Scoring through the index: the same trace lines, candidates, best score and
// subject history as cutting and comparing every record afresh, but only the
// records that share a word with the input, carry "$v" or contain the subject
// are looked at.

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

// A walk through one sorted record list, for records asked in ascending order.
struct Cursor {
    const std::vector<std::uint32_t>* records = nullptr;
    std::size_t at = 0;
    std::int32_t points = 0;
    const std::vector<std::uint64_t>* bits = nullptr;

    // Whether `record` is in the list; skips ahead by galloping.
    bool holds(std::uint32_t record) {
        if (bits)
            return ((*bits)[record >> 6] >> (record & 63)) & 1;
        const std::vector<std::uint32_t>& list = *records;
        if (at < list.size() && list[at] < record) {
            std::size_t step = 1;
            while (at + step < list.size() && list[at + step] < record)
                step *= 2;
            const auto first = list.begin() + static_cast<std::ptrdiff_t>(at + step / 2);
            const auto last =
                list.begin() + static_cast<std::ptrdiff_t>(std::min(at + step, list.size()));
            at = static_cast<std::size_t>(std::lower_bound(first, last, record) - list.begin());
        }
        return at < list.size() && list[at] == record;
    }
};

// Keeps the best score seen so far (at least 1) and the records that reach it.
struct BestRecords {
    std::int32_t best = 1;
    std::vector<std::uint32_t> records;

    void consider(std::uint32_t record, std::int32_t score) {
        if (score > best) {
            best = score;
            records.clear();
        }
        if (score == best)
            records.push_back(record);
    }
};

// Scores, in ascending order, every record of the union of `stream` lists within
// [first, end), testing each against all `lists`. The lists are tested rarest
// first, and a record stops being tested as soon as even all its remaining lists
// could not lift it to the best score seen so far: it cannot win or tie.
void scoreStream(const std::vector<const std::vector<std::uint32_t>*>& stream,
                 std::vector<Cursor> lists, std::uint32_t first, std::uint32_t end,
                 std::size_t limit, const ScoreIndex& index, std::size_t inputLength,
                 BestRecords& best) {
    std::sort(lists.begin(), lists.end(), [](const Cursor& a, const Cursor& b) {
        return a.records->size() < b.records->size();
    });
    std::int32_t allPoints = 0;
    for (const Cursor& cursor : lists)
        allPoints += cursor.points;

    std::vector<std::size_t> heads;
    for (const auto* list : stream)
        heads.push_back(static_cast<std::size_t>(
            std::lower_bound(list->begin(), list->end(), first) - list->begin()));
    for (std::size_t scored = 0; scored < limit; ++scored) {
        std::uint32_t next = end;
        for (std::size_t k = 0; k < stream.size(); ++k)
            if (heads[k] < stream[k]->size())
                next = std::min(next, (*stream[k])[heads[k]]);
        if (next >= end)
            return;
        for (std::size_t k = 0; k < stream.size(); ++k)
            if (heads[k] < stream[k]->size() && (*stream[k])[heads[k]] == next)
                ++heads[k];
        std::int32_t score = 0;
        std::int32_t untested = allPoints;
        bool hopeless = false;
        for (Cursor& cursor : lists) {
            if (score + untested < best.best) {
                hopeless = true;
                break;
            }
            untested -= cursor.points;
            if (cursor.holds(next))
                score += cursor.points;
        }
        if (!hopeless)
            best.consider(next, score + lengthPenalty(inputLength, index.questionLength(next)));
    }
}

} // namespace

void scoreAndCollect(Conversation& c, std::string& INPUT, TurnHost& host) {
    host.trace("processsing " + INPUT);
    INPUT += " ";

    ScoreIndex& index = c.scoreIndex;
    index.sync(c.DATA);
    const std::size_t count = c.DATA.size();
    const std::size_t loaded =
        c.NUMOFLINES < 0 ? 0 : std::min<std::size_t>(count, std::size_t(c.NUMOFLINES) + 1);
    const std::array<std::string, 6> history = c.TRACKSUBJECT;
    const std::vector<InputWord> words = wordsOf(INPUT);

    BestRecords best;
    for (std::size_t record = 0; record < std::min<std::size_t>(loaded, 5); ++record)
        best.consider(static_cast<std::uint32_t>(record),
                      earlyRecordScore(c.DATA[record], record, history, c.SUBJECTS, words,
                                       INPUT.size(), index.questionLength(record)));

    // Every list a record of index 5 or above can gain points from: one per input
    // word, "$v", and the subject, which all five history slots hold from there on.
    std::vector<Cursor> lists;
    for (const InputWord& w : words)
        if (const std::vector<std::uint32_t>* records = index.postings(w.word))
            lists.push_back({records, 0, 10 * w.occurrences, index.bitsFor(w.word)});
    const std::size_t wordLists = lists.size();
    std::int32_t bonusMax = 0;
    if (!index.markedRecords().empty()) {
        lists.push_back({&index.markedRecords(), 0, 1});
        bonusMax += 1;
    }
    if (!c.SUBJECTS.empty()) {
        lists.push_back({&index.recordsContaining(c.DATA, c.SUBJECTS), 0, 6});
        bonusMax += 6;
    }

    if (loaded > 5 && !lists.empty()) {
        const auto first = std::uint32_t{5};
        const auto end = static_cast<std::uint32_t>(loaded);
        // A first look at some records of the rarest word gives a score the
        // winners must reach at least.
        std::vector<std::size_t> order(wordLists);
        for (std::size_t k = 0; k < wordLists; ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return lists[a].records->size() < lists[b].records->size();
        });
        if (!order.empty()) {
            BestRecords probe = best;
            scoreStream({lists[order.front()].records}, lists, first, end, 2048, index,
                        INPUT.size(), probe);
            const std::int32_t floor = probe.best;
            // A record holding only the most common words, whose points together stay
            // below that score, cannot win: only the other lists are walked.
            std::int32_t commonPoints = bonusMax;
            std::size_t essentialFrom = order.size();
            while (essentialFrom > 0 &&
                   commonPoints + lists[order[essentialFrom - 1]].points < floor) {
                commonPoints += lists[order[essentialFrom - 1]].points;
                --essentialFrom;
            }
            std::vector<const std::vector<std::uint32_t>*> stream;
            for (std::size_t k = 0; k < essentialFrom; ++k)
                stream.push_back(lists[order[k]].records);
            // Records without any word can win only on their bonuses.
            if (bonusMax >= floor)
                for (std::size_t k = wordLists; k < lists.size(); ++k)
                    stream.push_back(lists[k].records);
            scoreStream(stream, lists, first, end, SIZE_MAX, index, INPUT.size(), best);
        } else {
            std::vector<const std::vector<std::uint32_t>*> stream;
            for (const Cursor& cursor : lists)
                stream.push_back(cursor.records);
            scoreStream(stream, lists, first, end, SIZE_MAX, index, INPUT.size(), best);
        }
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
