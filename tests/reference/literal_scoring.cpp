// The reference for the program's scoring: every record is cut and compared
// afresh, byte by byte, with no index, exactly as the scoring is defined. The
// program's indexed scoring must give the same results.

#include "reference/literal_scoring.h"

#include "knowledge/text.h"
#include "reference/score_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace ilvea::reference {

namespace {

// Shifts the subject history by one slot and scores its slots 1 to 5 (slot 0 is not tested).
std::int32_t historyBonus(std::array<std::string, 6>& TRACKSUBJECT, const std::string& SUBJECTS,
                          const std::string& TEMP2) {
    for (std::size_t k = 5; k > 0; --k)
        TRACKSUBJECT[k] = TRACKSUBJECT[k - 1];
    TRACKSUBJECT[0] = SUBJECTS;
    std::int32_t bonus = 0;
    for (std::size_t k = 1; k <= 5; ++k)
        if (contains(TEMP2, TRACKSUBJECT[k]))
            ++bonus;
    return bonus;
}

// The question text: TEMP2 up to and including the space before the first " s=",
// else before the first " ~ ", else nothing.
std::string questionTextOf(const std::string& TEMP2) {
    std::size_t X = position(TEMP2, " s=");
    if (X == 0)
        X = position(TEMP2, " ~ ");
    return TEMP2.substr(0, X);
}

// 10 for every space-ended word of INPUT that, padded with spaces, is part of TEMP.
std::int32_t wordMatches(const std::string& INPUT, const std::string& TEMP) {
    std::int32_t points = 0;
    std::string MYCURRENT;
    for (const char byte : INPUT) {
        if (byte != ' ') {
            MYCURRENT.push_back(byte);
            continue;
        }
        const std::string word = trim(MYCURRENT);
        MYCURRENT = " " + word + " ";
        if (contains(TEMP, MYCURRENT) && !word.empty())
            points = addScore(points, 10);
        MYCURRENT.clear();
    }
    return points;
}

std::int32_t lengthPenalty(const std::string& INPUT, const std::string& TEMP) {
    const auto d = static_cast<std::int64_t>(INPUT.size()) - static_cast<std::int64_t>(TEMP.size());
    return (d > 1 || d < -1) ? -5 : 0;
}

} // namespace

void scoreAndCollect(Conversation& c, ScoreTable& SCORE, std::string& INPUT, TurnHost& host) {
    host.trace("processsing " + INPUT);
    INPUT += " ";

    const std::size_t count = c.DATA.size();
    ensureScoreForEveryRecord(c, SCORE);
    for (std::size_t INDEX = 0; INDEX < count; ++INDEX) {
        const std::string TEMP2 = " " + std::string(c.DATA[INDEX]) + " ";
        std::int32_t& score = SCORE[INDEX];
        if (contains(TEMP2, "$v"))
            score = addScore(score, 1);
        if (contains(TEMP2, c.SUBJECTS))
            score = addScore(score, 1);
        score = addScore(score, historyBonus(c.TRACKSUBJECT, c.SUBJECTS, TEMP2));
        const std::string TEMP = questionTextOf(TEMP2);
        score = addScore(score, wordMatches(INPUT, TEMP));
        score = addScore(score, lengthPenalty(INPUT, TEMP));
    }

    const std::size_t loaded = loadedRangeSize(c);
    std::int32_t BIGGEST = 1;
    for (std::size_t INDEX = 0; INDEX < loaded; ++INDEX)
        if (SCORE[INDEX] >= BIGGEST)
            BIGGEST = SCORE[INDEX];
    for (std::size_t INDEX = 0; INDEX < loaded; ++INDEX) {
        if (SCORE[INDEX] != BIGGEST)
            continue;
        c.THERESULTS.emplace_back(c.DATA[INDEX]);
        host.trace(std::string(c.DATA[INDEX]) + " " + std::to_string(SCORE[INDEX]));
    }
}

} // namespace ilvea::reference
