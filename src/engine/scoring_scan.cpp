#include "engine/record_shape.h"
#include "engine/scoring_walks.h"
#include "engine/token_table.h"
#include "knowledge/record_list.h"

#include <cstring>
#include <string>
#include <thread>

namespace ilvea::scoring {

namespace {

// Below this many records a second thread costs more than it saves.
constexpr std::size_t kParallelFrom = 100000;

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
    Scanner(const RecordList& data, const std::vector<WordPoints>& words,
            const std::string& subject, std::size_t inputLength)
        : data_(data), words_(words), set_(words), subject_(subject), inputLength_(inputLength),
          matchedIn_(words.size(), 0) {}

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
            score += 1;
        if (paddedLineContains(line, subject_, padded_))
            score += 6;
        return score + lengthPenalty(inputLength_, static_cast<std::uint32_t>(length));
    }

    const RecordList& data_;
    const std::vector<WordPoints>& words_;
    const WordSet set_;
    const std::string& subject_;
    const std::size_t inputLength_;
    std::vector<std::uint32_t> matchedIn_; // per word: 1 + the record it last matched in
    std::string padded_;
};

// Adds the best records of a later run of records to those of the runs before.
void absorb(BestRecords& into, const BestRecords& later) {
    if (later.best > into.best) {
        into.best = later.best;
        into.records.clear();
    }
    if (later.best == into.best)
        into.records.insert(into.records.end(), later.records.begin(), later.records.end());
}

} // namespace

void scoreByScanning(const RecordList& data, const std::vector<WordPoints>& words,
                     const std::string& subject, std::uint32_t first, std::uint32_t end,
                     std::size_t inputLength, BestRecords& best) {
    if (end <= first)
        return;
    if (end - first < kParallelFrom) {
        Scanner(data, words, subject, inputLength).scan(first, end, best);
        return;
    }
    // Two halves at once; the second half's best records come after the first's.
    const std::uint32_t middle = first + (end - first) / 2;
    BestRecords secondBest;
    std::thread helper(
        [&] { Scanner(data, words, subject, inputLength).scan(middle, end, secondBest); });
    BestRecords firstBest;
    Scanner(data, words, subject, inputLength).scan(first, middle, firstBest);
    helper.join();
    absorb(best, firstBest);
    absorb(best, secondBest);
}

} // namespace ilvea::scoring
