#include "memory_shapes.h"

#include "memory_generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace ilvea::bench {

namespace {

namespace fs = std::filesystem;

// The commonest words of English chat, commonest first; the rest of the
// vocabulary is made of syllables.
constexpr std::array<std::string_view, 160> kEnglish = {
    "i",      "you",   "the",    "is",      "a",       "to",      "do",    "what",      "are",
    "it",     "and",   "me",     "my",      "how",     "that",    "of",    "in",        "have",
    "your",   "not",   "can",    "we",      "be",      "for",     "this",  "know",      "like",
    "on",     "he",    "so",     "no",      "was",     "with",    "just",  "but",       "am",
    "she",    "they",  "will",   "yes",     "about",   "all",     "think", "there",     "want",
    "where",  "why",   "who",    "good",    "love",    "at",      "did",   "if",        "go",
    "get",    "would", "out",    "up",      "one",     "when",    "time",  "really",    "now",
    "tell",   "her",   "him",    "his",     "them",    "some",    "see",   "say",       "an",
    "or",     "from",  "could",  "feel",    "make",    "well",    "then",  "here",      "much",
    "very",   "day",   "people", "too",     "more",    "way",     "right", "been",      "name",
    "does",   "sad",   "happy",  "need",    "because", "back",    "come",  "still",     "only",
    "life",   "thing", "work",   "night",   "talk",    "friend",  "home",  "said",      "let",
    "old",    "sorry", "mean",   "sure",    "never",   "always",  "help",  "again",     "other",
    "things", "nice",  "look",   "better",  "today",   "world",   "man",   "maybe",     "music",
    "tired",  "best",  "sleep",  "bad",     "hate",    "weather", "doing", "something", "family",
    "school", "food",  "game",   "movie",   "dog",     "cat",     "book",  "play",      "color",
    "song",   "fun",   "dream",  "morning", "god",     "live",    "real",  "funny",     "alone",
    "true",   "girl",  "boy",    "money",   "long",    "car",     "hello"};

constexpr std::array<std::string_view, 26> kSyllables = {
    "ka", "lo", "mi",  "ren", "to",  "va", "shi", "bel", "dor", "fa",  "gu", "ne",  "pol",
    "ri", "sa", "tem", "ul",  "wen", "xo", "ber", "cla", "dri", "mon", "pe", "sun", "ta"};

constexpr std::size_t kZipfVocabulary = 3000;
constexpr double kZipfExponent = 1.05;

constexpr std::array<std::string_view, 50> kSubjectNames = {
    "bio",      "location", "religion",  "flatearth",  "music",     "weather", "greeting",
    "feelings", "food",     "family",    "work",       "school",    "movies",  "books",
    "games",    "sport",    "travel",    "love",       "friends",   "dreams",  "animals",
    "health",   "money",    "science",   "history",    "art",       "fashion", "cars",
    "space",    "nature",   "holidays",  "news",       "jokes",     "sleep",   "politics",
    "language", "colors",   "numbers",   "time",       "secrets",   "cooking", "garden",
    "ocean",    "city",     "computers", "philosophy", "childhood", "weekend", "night",
    "future"};

constexpr std::array<std::string_view, 12> kPictures = {"cat",  "flower", "garden", "room",
                                                        "sea",  "smile",  "dog",    "beach",
                                                        "city", "sky",    "car",    "tree"};

} // namespace

const char* shapeName(MemoryShape shape) {
    switch (shape) {
    case MemoryShape::Zipf:
        return "zipf";
    case MemoryShape::ZipfRepeated:
        return "zipf_x10";
    case MemoryShape::Unique:
        return "unique";
    case MemoryShape::Dialogue:
        return "dialogue";
    case MemoryShape::Hubs:
        return "hubs";
    }
    return "unknown";
}

ShapedLineGenerator::ShapedLineGenerator(MemoryShape shape, std::uint64_t seed)
    : shape_(shape), random_(seed) {
    vocabulary_.assign(kEnglish.begin(), kEnglish.end());
    // The same made-up words in every generator, whatever its seed.
    std::mt19937_64 made(0x5a1f);
    while (vocabulary_.size() < kZipfVocabulary) {
        std::string word;
        const std::size_t syllables = 2 + made() % 3;
        for (std::size_t i = 0; i < syllables; ++i)
            word += kSyllables[made() % kSyllables.size()];
        vocabulary_.push_back(std::move(word));
    }
    double sum = 0;
    cumulative_.reserve(vocabulary_.size());
    for (std::size_t r = 0; r < vocabulary_.size(); ++r)
        cumulative_.push_back(sum += 1.0 / std::pow(static_cast<double>(r + 1), kZipfExponent));
}

const std::string& ShapedLineGenerator::zipfWord() {
    const double u = std::uniform_real_distribution<double>(0, cumulative_.back())(random_);
    const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
    return vocabulary_[std::min(static_cast<std::size_t>(at - cumulative_.begin()),
                                vocabulary_.size() - 1)];
}

// Letters from "zq" on never come from the syllables, so a fresh word is new to
// the Zipf vocabulary; from 10^12 draws on, repeats are rare.
std::string ShapedLineGenerator::freshWord() {
    std::string word = "zq";
    std::uint64_t x = random_() % 1'000'000'000'000ull;
    do {
        word.push_back(static_cast<char>('a' + x % 26));
        x /= 26;
    } while (x != 0);
    return word;
}

std::string ShapedLineGenerator::unknownWord() {
    return "qx" + freshWord();
}

std::vector<std::string> ShapedLineGenerator::subjectMarkers() {
    std::vector<std::string> markers;
    for (const std::string_view name : kSubjectNames)
        markers.push_back("s=" + std::string(name) + ".sbj");
    return markers;
}

std::string ShapedLineGenerator::line() {
    std::string line;
    const auto add = [&](std::string_view word) {
        if (!line.empty())
            line.push_back(' ');
        line += word;
    };
    if (shape_ == MemoryShape::Hubs) {
        // Each of the eight commonest words in four questions of five.
        for (std::size_t rank = 0; rank < 8; ++rank)
            if (random_() % 5 < 4)
                add(vocabulary_[rank]);
    }
    const bool longQuestion = shape_ == MemoryShape::Hubs && random_() % 50 == 0;
    const std::size_t words = longQuestion ? 200 + random_() % 101 : 2 + random_() % 11;
    for (std::size_t i = 0; i < words; ++i) {
        if (shape_ == MemoryShape::Unique && random_() % 10 < 8)
            add(freshWord());
        else
            add(zipfWord());
    }
    if (random_() % 100 < 30) {
        // Some subjects far more often than others.
        const std::size_t s = std::min<std::size_t>(random_() % kSubjectNames.size(),
                                                    random_() % kSubjectNames.size());
        line.append(" s=").append(kSubjectNames[s]).append(".sbj");
    }
    if (random_() % 100 < 3)
        line.append(" p=").append(kPictures[random_() % kPictures.size()]).append(".jpg");
    if (random_() % 100 < 2)
        line.append(" $v");
    if (random_() % 100 < 1)
        line.append(" motivation");
    line.append(" ~");
    const std::size_t answer = 3 + random_() % 12;
    for (std::size_t i = 0; i < answer; ++i)
        line.append(" ").append(shape_ == MemoryShape::Unique && random_() % 2 ? freshWord()
                                                                               : zipfWord());
    return line;
}

void writeShapedMemory(const fs::path& path, MemoryShape shape, std::size_t records,
                       std::uint64_t seed) {
    if (shape == MemoryShape::Dialogue) {
        writeDialogueMemory(path, records, seed);
        return;
    }
    ShapedLineGenerator generator(shape, seed);
    const std::size_t repeat = shape == MemoryShape::ZipfRepeated ? 10 : 1;
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    std::string line;
    for (std::size_t i = 0; i < records; ++i) {
        if (i % repeat == 0)
            line = generator.line();
        chunk.append(line).append("\r\n");
        if (chunk.size() >= (1u << 22) || i + 1 == records) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

InputDrawer::InputDrawer(std::uint64_t seed)
    : random_(seed), words_(MemoryShape::Zipf, seed ^ 0x9e3779b97f4a7c15ull) {}

std::string InputDrawer::fromQuestion(std::string_view line) {
    std::size_t cut = line.find(" s=");
    if (cut == std::string_view::npos)
        cut = line.find(" ~");
    std::string text(line.substr(0, cut));
    const std::size_t style = random_() % 10;
    if (style < 2 && !text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    else if (style < 4)
        text += "?";
    return text;
}

std::string InputDrawer::fromWords(std::size_t kind) {
    // The commonest 20 words, the commonest 60, and the rare tail.
    const auto common = [&](std::size_t among) { return words_.wordOfRank(random_() % among); };
    const auto rare = [&] {
        return words_.wordOfRank(1000 + random_() % (words_.vocabularySize() - 1000));
    };
    if (kind < 75)
        return common(20);
    if (kind < 90) {
        std::string text;
        const std::size_t n = 2 + random_() % 2;
        const std::size_t rareAt = random_() % (n + 1);
        for (std::size_t i = 0; i <= n; ++i) {
            if (!text.empty())
                text += ' ';
            text += i == rareAt ? (random_() % 3 ? rare() : words_.unknownWord()) : common(60);
        }
        return text;
    }
    std::string text = words_.unknownWord();
    if (random_() % 2)
        text += " " + words_.unknownWord();
    return text;
}

} // namespace ilvea::bench
