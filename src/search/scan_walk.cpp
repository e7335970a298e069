#include "search/scan_walk.h"

#include "knowledge/record_list.h"
#include "search/record_shape.h"
#include "search/score_rule.h"
#include "search/token_table.h"
#include "search/two_halves.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea::scoring {

namespace {

// The input's words in a small open-addressing table, looked up by the hash a
// question text's word gets while it is scanned.
class WordSet {
public:
    explicit WordSet(const std::vector<WordPoints>& words) : words_(words) {
        for (const WordPoints& w : words)
            if (!w.word.empty())
                sketch_ |= sketchBit(w.word);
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
            slots_[i] = static_cast<std::uint32_t>(k + 1);
        }
    }

    // The index of the word equal to `token`, or -1. Most words of a question
    // differ from every input word already in their length or first byte.
    std::ptrdiff_t find(std::string_view token) const {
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

private:
    // A bit chosen by a non-empty word's length and first byte.
    static std::uint64_t sketchBit(std::string_view word) {
        return std::uint64_t{1} << ((static_cast<unsigned char>(word.front()) * 7u + word.size()) &
                                    63u);
    }

    const std::vector<WordPoints>& words_;
    std::uint64_t sketch_ = 0;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> slots_;
};

// The subject, looked for in line after line: a prepared search skips most of a
// line's bytes.
class SubjectFinder {
public:
    explicit SubjectFinder(const std::string& subject)
        : subject_(subject), plain_(!subject.empty() && !touchesPadding(subject)),
          searcher_(subject.begin(), subject.end()) {}

    // Whether the line padded with a space on each side contains the subject.
    bool isIn(std::string_view line, std::string& scratch) const {
        if (!plain_)
            return paddedLineContains(line, subject_, scratch);
        return std::search(line.begin(), line.end(), searcher_) != line.end();
    }

private:
    const std::string& subject_;
    const bool plain_;
    const std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
};

class Scanner {
public:
    Scanner(const RecordList& data, const Query& query)
        : data_(data), words_(query.words), set_(query.words), subject_(query.subject),
          inputLength_(query.inputLength), matchedIn_(query.words.size(), 0) {}

    void scan(std::uint32_t first, std::uint32_t end, BestRecords& best) {
        for (std::uint32_t record = first; record < end; ++record)
            best.consider(record, score(record));
    }

private:
    std::int32_t score(std::uint32_t record) {
        const std::string_view line = data_.at(record);
        const std::size_t length = questionLengthOf(line);
        std::int32_t score = 0;
        forEachQuestionWord(line, length, [&](std::string_view token) {
            const std::ptrdiff_t k = set_.find(token);
            // A word the question text holds twice still counts once.
            if (k >= 0 && matchedIn_[static_cast<std::size_t>(k)] != record + 1) {
                matchedIn_[static_cast<std::size_t>(k)] = record + 1;
                score += words_[static_cast<std::size_t>(k)].points;
            }
        });
        if (containsMarker(line))
            score += score_rule::kMarkerBonus;
        if (subject_.isIn(line, padded_))
            score += score_rule::kFullSubjectBonus;
        return score + score_rule::lengthPenalty(inputLength_, static_cast<std::uint32_t>(length));
    }

    const RecordList& data_;
    const std::vector<WordPoints>& words_;
    const WordSet set_;
    const SubjectFinder subject_;
    const std::size_t inputLength_;
    std::vector<std::uint32_t> matchedIn_; // per word: 1 + the record it last matched in
    std::string padded_;
};

} // namespace

void scoreByScanning(const RecordList& data, const Query& query, std::uint32_t first,
                     std::uint32_t end, BestRecords& best) {
    if (end <= first)
        return;
    // The second half's best records come after the first's.
    BestRecords halves[2];
    inTwoHalves(first, end, [&](std::size_t from, std::size_t to, std::size_t half) {
        Scanner(data, query)
            .scan(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), halves[half]);
    });
    best.absorb(halves[0]);
    best.absorb(halves[1]);
}

} // namespace ilvea::scoring
