#pragma once
// Memories of several shapes for the turn benchmarks, each seeded so that a run
// is repeatable, and inputs drawn at random the way people type them. The shapes
// differ where the search is sensitive: how common the commonest words are, how
// often a line repeats, and how many distinct words there are.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea::bench {

enum class MemoryShape {
    // Zipf-like words (exponent 1.05 over 3,000 words, the commonest English words
    // first): "i", "you" and "the" stand in 30 to 60% of the questions.
    Zipf,
    // The Zipf memory with every line written ten times in a row.
    ZipfRepeated,
    // Questions made mostly of words that occur once or a few times.
    Unique,
    // DialogueGenerator's memory.
    Dialogue,
    // Hostile to pruning: a few hub words stand in most questions, and one
    // question in fifty has 200 to 300 words.
    Hubs,
};

const char* shapeName(MemoryShape shape);

// Lines of the Zipf and unique shapes: "question [s=x.sbj] [p=y.jpg] [$v]
// [motivation] ~ answer".
class ShapedLineGenerator {
public:
    ShapedLineGenerator(MemoryShape shape, std::uint64_t seed);

    std::string line();

    // A word of the Zipf vocabulary: its rank counted from 0 (the commonest).
    const std::string& wordOfRank(std::size_t rank) const { return vocabulary_[rank]; }
    std::size_t vocabularySize() const { return vocabulary_.size(); }
    // A word no memory of this generator holds.
    std::string unknownWord();
    // The subject markers that lines carry (" s=<name>.sbj").
    static std::vector<std::string> subjectMarkers();

private:
    const std::string& zipfWord();
    std::string freshWord();

    MemoryShape shape_;
    std::mt19937_64 random_;
    std::vector<std::string> vocabulary_;
    std::vector<double> cumulative_;
};

// Writes `records` lines of `shape`, each followed by CR LF.
void writeShapedMemory(const std::filesystem::path& path, MemoryShape shape, std::size_t records,
                       std::uint64_t seed);

// Inputs as the tester types them: about 60% the question of a random record
// (some capitalised, some with "?"), the rest single common words, two or three
// common words with one rare word, and unknown words.
class InputDrawer {
public:
    explicit InputDrawer(std::uint64_t seed);

    // `recordLine` is called with a record index below `records` for the first kind.
    template <typename RecordLine> std::string draw(std::size_t records, RecordLine&& recordLine) {
        const std::size_t kind = random_() % 100;
        if (kind < 60 && records > 0)
            return fromQuestion(recordLine(static_cast<std::size_t>(random_() % records)));
        return fromWords(kind);
    }

private:
    std::string fromQuestion(std::string_view line);
    std::string fromWords(std::size_t kind);

    std::mt19937_64 random_;
    ShapedLineGenerator words_;
};

} // namespace ilvea::bench
