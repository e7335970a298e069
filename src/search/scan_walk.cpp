#include "search/scan_walk.h"

#include "knowledge/record_list.h"
#include "search/record_shape.h"
#include "search/score_rule.h"
#include "search/token_table.h"
#include "search/two_halves.h"

#include <cstddef>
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

    // The index of the word equal to `token`, or -1.
    std::ptrdiff_t find(std::string_view token, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const std::size_t k = slots_[i] - 1;
            if (hashes_[k] == hash && words_[k].word == token)
                return static_cast<std::ptrdiff_t>(k);
        }
        return -1;
    }

private:
    const std::vector<WordPoints>& words_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> slots_;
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
        forEachQuestionWord(line, length, [&](std::string_view token, std::uint64_t hash) {
            const std::ptrdiff_t k = set_.find(token, hash);
            // A word the question text holds twice still counts once.
            if (k >= 0 && matchedIn_[static_cast<std::size_t>(k)] != record + 1) {
                matchedIn_[static_cast<std::size_t>(k)] = record + 1;
                score += words_[static_cast<std::size_t>(k)].points;
            }
        });
        if (containsMarker(line))
            score += score_rule::kMarkerBonus;
        if (paddedLineContains(line, subject_, padded_))
            score += score_rule::kFullSubjectBonus;
        return score + score_rule::lengthPenalty(inputLength_, static_cast<std::uint32_t>(length));
    }

    const RecordList& data_;
    const std::vector<WordPoints>& words_;
    const WordSet set_;
    const std::string& subject_;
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
