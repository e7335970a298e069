#include "memory_generator.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace ilvea::bench {

namespace {

namespace fs = std::filesystem;

// The head of the distribution, most common first, as in chat logs.
constexpr std::array<std::string_view, 120> kCommonWords = {
    "you",   "i",     "what",    "is",    "the",    "are",      "do",      "a",      "to",
    "how",   "me",    "it",      "your",  "my",     "and",      "that",    "can",    "like",
    "have",  "of",    "in",      "not",   "am",     "who",      "why",     "about",  "know",
    "we",    "will",  "be",      "there", "love",   "where",    "this",    "good",   "want",
    "think", "tell",  "when",    "name",  "with",   "for",      "did",     "so",     "no",
    "yes",   "today", "please",  "would", "could",  "was",      "on",      "feel",   "time",
    "talk",  "old",   "day",     "at",    "does",   "all",      "just",    "really", "friend",
    "happy", "if",    "go",      "see",   "hello",  "favorite", "music",   "say",    "an",
    "now",   "sad",   "weather", "life",  "world",  "night",    "sleep",   "work",   "they",
    "thing", "very",  "much",    "from",  "one",    "make",     "dream",   "story",  "home",
    "food",  "book",  "live",    "god",   "movie",  "song",     "morning", "help",   "better",
    "mean",  "again", "here",    "some",  "people", "color",    "play",    "game",   "real",
    "nice",  "still", "bad",     "maybe", "cat",    "dog",      "family",  "school", "weekend",
    "funny", "alone", "true"};

// Syllables of the rare tail; no word built from them is a real input word of the
// benchmark, and "zy" never occurs, so "zyzzogeton" stays out of every memory.
constexpr std::array<std::string_view, 24> kSyllables = {
    "ka",  "lo", "mi", "ren", "to", "va",  "shi", "bel", "dor", "fa",  "gu",  "ne",
    "pol", "ri", "sa", "tem", "ul", "wen", "xo",  "ber", "cla", "dri", "mon", "pe"};

constexpr std::size_t kVocabularySize = 6000;
// Where "xylophone" sits: far down the tail, a few records per hundred thousand.
constexpr std::size_t kRareWordRank = 3000;

constexpr std::array<std::string_view, 40> kSubjects = {
    "bio",     "location", "religion", "flatearth", "music",   "weather", "greeting", "feelings",
    "food",    "family",   "work",     "school",    "movies",  "books",   "games",    "sport",
    "travel",  "love",     "friends",  "dreams",    "animals", "health",  "money",    "science",
    "history", "art",      "fashion",  "cars",      "space",   "nature",  "holidays", "news",
    "jokes",   "sleep",    "politics", "language",  "colors",  "numbers", "time",     "secrets"};

constexpr std::array<std::string_view, 12> kPictures = {"cat",  "flower", "garden", "room",
                                                        "sea",  "smile",  "dog",    "beach",
                                                        "city", "sky",    "car",    "tree"};

// Phrases people type again and again; a share of the records ask exactly these.
constexpr std::array<std::string_view, 16> kCommonQuestions = {"how are you",
                                                               "what is your name",
                                                               "who are you",
                                                               "what are you doing",
                                                               "do you love me",
                                                               "what is the weather",
                                                               "where do you live",
                                                               "how old are you",
                                                               "what do you like",
                                                               "tell me a story",
                                                               "are you happy",
                                                               "good morning",
                                                               "what is your favorite color",
                                                               "do you like music",
                                                               "i love you",
                                                               "hello"};

constexpr std::size_t kLineTarget = 83; // about 86 bytes with CR LF, as measured

} // namespace

DialogueGenerator::DialogueGenerator(std::uint64_t seed) : random_(seed) {
    vocabulary_.assign(kCommonWords.begin(), kCommonWords.end());
    std::mt19937_64 words(0x11e4ea);
    while (vocabulary_.size() < kVocabularySize) {
        std::string made;
        const std::size_t syllables = 2 + words() % 3;
        for (std::size_t i = 0; i < syllables; ++i)
            made += kSyllables[words() % kSyllables.size()];
        if (vocabulary_.size() == kRareWordRank)
            made = "xylophone";
        vocabulary_.push_back(std::move(made));
    }
    // Zipf with exponent 1: rank r weighs 1/(r+1).
    cumulative_.reserve(vocabulary_.size());
    double sum = 0;
    for (std::size_t r = 0; r < vocabulary_.size(); ++r)
        cumulative_.push_back(sum += 1.0 / static_cast<double>(r + 1));
}

const std::string& DialogueGenerator::word() {
    const double u = std::uniform_real_distribution<double>(0, cumulative_.back())(random_);
    const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
    return vocabulary_[std::min(static_cast<std::size_t>(at - cumulative_.begin()),
                                vocabulary_.size() - 1)];
}

bool DialogueGenerator::inVocabulary(const std::string& word) const {
    return std::find(vocabulary_.begin(), vocabulary_.end(), word) != vocabulary_.end();
}

std::string DialogueGenerator::record() {
    std::string line;
    if (random_() % 100 < 15) {
        line = kCommonQuestions[random_() % kCommonQuestions.size()];
    } else {
        const std::size_t words = 2 + random_() % 8;
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0)
                line.push_back(' ');
            line += word();
        }
    }
    if (random_() % 3 == 0) {
        // Subjects follow a Zipf-like law too: bio and location far more than secrets.
        const std::size_t s =
            std::min<std::size_t>(random_() % kSubjects.size(), random_() % kSubjects.size());
        line.append(" s=").append(kSubjects[s]).append(".sbj");
    }
    if (random_() % 100 < 3)
        line.append(" p=").append(kPictures[random_() % kPictures.size()]).append(".jpg");
    if (random_() % 100 < 2)
        line.append(" $v");
    if (random_() % 100 < 1)
        line.append(" motivation");
    line.append(" ~");
    const std::size_t target = kLineTarget - 30 + random_() % 61;
    do
        line.append(" ").append(word());
    while (line.size() + 2 < target);
    return line;
}

void writeDialogueMemory(const fs::path& path, std::size_t records, std::uint64_t seed) {
    DialogueGenerator generator(seed);
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    for (std::size_t i = 0; i < records; ++i) {
        chunk.append(generator.record()).append("\r\n");
        if (chunk.size() >= (1u << 22) || i + 1 == records) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "ilvea-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::size_t statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    std::size_t value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

void printResidentAround(const std::function<void()>& work) {
    const std::size_t before = statusBytes("VmRSS:");
    work();
    std::printf("%zu %zu %zu\n", before, statusBytes("VmRSS:"), statusBytes("VmHWM:"));
}

int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ilvea::bench
