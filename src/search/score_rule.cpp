/*
 * Prepares a query once so that many lines can be scored, or their scores bounded, cheaply. The
 * constructor builds an open-addressed table of the input's words, a penalty per question length
 * code, a bonus per flag pair and summed points per 16-bit word hash. score() and earlyScore()
 * then read the line itself, the first through the word table, the second by substring tests that
 * also cover the subject history. The rule keeps references into the query, which must outlive it
 * unchanged; what varies from line to line lies in the caller's Scratch.
 */
#include "search/score_rule.h"

#include "knowledge/text.h"
#include "search/record_shape.h"
#include "search/word_hash.h"

#include <algorithm>

namespace ilvea {

ScoreRule::WordSet::WordSet(const std::vector<WordPoints>& words) : words_(words) {
    for (const WordPoints& w : words)
        if (!w.word.empty())
            sketch_ |= sketchBit(w.word);
    // A power of two lets a mask replace the modulo, and at least half the slots stay empty, so
    // every probe ends. Nine words give 32 slots, since 16 < 18.
    std::size_t size = 16;
    while (size < 2 * words.size())
        size *= 2;
    slots_.assign(size, 0);
    hashes_.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        hashes_.push_back(hashToken(words[k].word));
        std::size_t i = hashes_[k] & (size - 1);
        while (slots_[i] != 0)
            i = (i + 1) & (size - 1);
        // Stored as index plus one, because 0 marks an empty slot.
        slots_[i] = static_cast<std::uint32_t>(k + 1);
    }
}

// A bit chosen by a non-empty word's length and first byte: most words of a
// question differ from every input word already in these.
std::uint64_t ScoreRule::WordSet::sketchBit(std::string_view word) {
    return std::uint64_t{1} << ((static_cast<unsigned char>(word.front()) * 7u + word.size()) &
                                63u);
}

// `token` must not be empty: sketchBit() reads its first byte.
std::ptrdiff_t ScoreRule::WordSet::find(std::string_view token) const {
    if ((sketch_ & sketchBit(token)) == 0)
        return -1;
    const std::uint64_t hash = hashToken(token);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
        const std::size_t k = slots_[i] - 1;
        if (hashes_[k] == hash && words_[k].word == token)
            return static_cast<std::ptrdiff_t>(k);
    }
    return -1;
}

ScoreRule::ScoreRule(const Query& query)
    : query_(query), words_(query.words),
      plainSubject_(!query.subject.empty() && !touchesPadding(query.subject)),
      subjectSearcher_(query.subject.begin(), query.subject.end()),
      subjectKey_(subjectKeyToLookFor(query.subject)),
      hashPoints_(new std::int32_t[std::size_t{1} << 16]) {
    // The value set here for code 255 is replaced below, as that code covers every longer question
    // too. With an input of 253 bytes it becomes -5; with 254 it is 0, since a question of 255 is
    // within tolerance.
    for (std::size_t code = 0; code < penalty_.size(); ++code)
        penalty_[code] =
            score_rule::lengthPenalty(query.inputLength, static_cast<std::uint32_t>(code));
    // A longer question than the code tells escapes the penalty only near an input that long.
    penalty_[kLongQuestion] =
        query.inputLength + 1 < kLongQuestion ? score_rule::kLengthPenalty : 0;
    // A subject holding ".sbj" stands only in lines that hold it too.
    const std::string_view subject(query.subject);
    const bool needsEnding =
        subject.find(".sbj") != std::string_view::npos && !touchesPadding(subject);
    // For a subject that needs the ending, flags 0 to 3 give 0, 1, 6 and 7; for another non-empty
    // one, 6, 7, 6 and 7.
    for (std::uint8_t flags = 0; flags < bonus_.size(); ++flags) {
        std::int32_t bonus = 0;
        if (flags & kMayHoldMarker)
            bonus += score_rule::kMarkerBonus;
        if (!subject.empty() && (!needsEnding || (flags & kHoldsSubjectEnding)))
            bonus += score_rule::kFullSubjectBonus;
        bonus_[flags] = bonus;
        mostBonus_ = std::max(mostBonus_, bonus);
    }
    for (const WordPoints& w : query.words) {
        const std::uint16_t hash = questionWordHash(w.word);
        // The points table starts uninitialised, so a hash's entry must be zeroed at its first
        // appearance, before anything is added.
        if (!holdsHash(hash)) {
            hashes_.push_back(hash);
            hashPoints_[hash] = 0;
            present_[hash >> 6] |= std::uint64_t{1} << (hash & 63);
        }
        // Words sharing a hash add up, and negative points count as 0, so the sum stays an upper
        // bound: 10 and 20 give 30.
        hashPoints_[hash] += std::max(w.points, 0);
        allWordPoints_ += std::max(w.points, 0);
    }
}

std::int32_t ScoreRule::score(std::string_view line, Scratch& scratch) const {
    const LineShape shape = shapeOf(line);
    const std::size_t length = shape.questionLength;
    std::int32_t score = 0;
    // A fresh stamp per line makes older marks stale without clearing them; it starts at 1, so the
    // initial 0 never matches.
    const std::uint64_t scored = ++scratch.lines;
    scratch.matchedIn.resize(query_.words.size(), 0);
    forEachQuestionWord(line, length, [&](std::string_view token) {
        const std::ptrdiff_t k = words_.find(token);
        // A word the question text holds twice still counts once.
        if (k >= 0 && scratch.matchedIn[static_cast<std::size_t>(k)] != scored) {
            scratch.matchedIn[static_cast<std::size_t>(k)] = scored;
            score += query_.words[static_cast<std::size_t>(k)].points;
        }
    });
    if (shape.hasMarker)
        score += score_rule::kMarkerBonus;
    const bool subject = plainSubject_
                             ? std::search(line.begin(), line.end(), subjectSearcher_) != line.end()
                             : paddedLineContains(line, query_.subject, scratch.padded);
    if (subject)
        score += score_rule::kFullSubjectBonus;
    return score +
           score_rule::lengthPenalty(query_.inputLength, static_cast<std::uint32_t>(length));
}

std::int32_t ScoreRule::earlyScore(std::string_view line, std::size_t record,
                                   const std::array<std::string, 6>& history) const {
    const std::size_t questionLength = questionLengthOf(line);
    const std::string TEMP2 = " " + std::string(line) + " ";
    std::int32_t score = 0;
    if (contains(TEMP2, "$v"))
        score += score_rule::kMarkerBonus;
    if (contains(TEMP2, query_.subject))
        score += score_rule::kSubjectBonus;
    for (std::size_t k = 1; k <= score_rule::kHistorySlots; ++k) {
        // Record 2 compares the current subject for k = 1 and 2, then history[0] to history[2].
        const std::string& slot = k <= record ? query_.subject : history[k - record - 1];
        if (contains(TEMP2, slot))
            score += score_rule::kSubjectBonus;
    }
    // The leading space takes one byte of the cut, so a word counts only if the space after it
    // still falls inside.
    const std::string_view TEMP = std::string_view(TEMP2).substr(0, questionLength);
    for (const WordPoints& w : query_.words)
        if (contains(TEMP, " " + w.word + " "))
            score += w.points;
    return score + score_rule::lengthPenalty(query_.inputLength,
                                             static_cast<std::uint32_t>(questionLength));
}

} // namespace ilvea
