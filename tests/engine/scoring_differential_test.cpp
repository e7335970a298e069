// The indexed scoring must give exactly what scoring every record afresh gives:
// the same trace lines, candidates in the same order, and the same subject
// history, over many random memories, inputs and multi-turn runs.

#include "engine/scoring.h"
#include "knowledge/seed.h"
#include "reference/literal_scoring.h"
#include "search/searcher.h"
#include "support/recording_host.h"
#include "support/walk_names.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace ilvea {

namespace {

const std::vector<std::string> kWords = {
    "you",        "are",       "who",     "how",   "old",          "a",         "the", "i",
    "am",         "you?",      "hello",   "ä",     "\xc3\x84pfel", "show",      "me",  "can",
    "see",        "s=bio.sbj", "s=x.sbj", "s=",    ".sbj",         "p=cat.jpg", "~",   "$v",
    "motivation", "x$vy",      "\tyou",   "you\t", "s=bio.sbjx",   "ilvea",     "is",  "there"};
const std::vector<std::string> kSeparators = {" ", " ", " ", "  ", "\t", "", " ~ ", "~", " s="};
const std::vector<std::string> kSubjects = {"",     "s=bio.sbj",      "s=x.sbj",
                                            ".sbj", "s=religion.sbj", "s=flatearth.sbj"};

class RandomCases {
public:
    explicit RandomCases(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t bound) { return random_() % bound; }

    std::string text(std::size_t maxWords, const std::vector<std::string>& separators) {
        std::string out;
        const std::size_t n = below(maxWords + 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0)
                out += separators[below(separators.size())];
            out += kWords[below(kWords.size())];
        }
        return out;
    }

    std::string record(const std::vector<std::string>& earlier) {
        switch (below(10)) {
        case 0:
            return earlier.empty() ? "" : earlier[below(earlier.size())];
        case 1:
            return text(6, kSeparators);
        case 2:
            return "";
        default: {
            std::string line = text(5, {" "});
            if (below(2))
                line += " " + kSubjects[1 + below(kSubjects.size() - 1)];
            if (below(4) == 0)
                line += " p=cat.jpg";
            line += below(6) ? " ~ " : "~";
            line += text(5, kSeparators);
            return line;
        }
        }
    }

    std::string input() {
        std::string out = below(4) ? " " : "";
        out += text(5, {" ", " ", "  ", "   "});
        out += below(3) ? " " : "  ";
        return out;
    }

private:
    std::mt19937 random_;
};

struct ScoringRun {
    test::RecordingHost host;
    std::string INPUT;
};

void expectSameScoring(Conversation& literal, reference::ScoreTable& SCORE, Conversation& indexed,
                       const std::string& INPUT, const std::string& context) {
    ScoringRun a{{}, INPUT};
    ScoringRun b{{}, INPUT};
    literal.THERESULTS.clear();
    indexed.THERESULTS.clear();
    reference::resetLoadedScores(literal, SCORE);
    reference::scoreAndCollect(literal, SCORE, a.INPUT, a.host);
    scoreAndCollect(indexed, b.INPUT, b.host);
    ASSERT_EQ(a.host.traces, b.host.traces) << context;
    ASSERT_EQ(literal.THERESULTS, indexed.THERESULTS) << context;
    ASSERT_EQ(literal.TRACKSUBJECT, indexed.TRACKSUBJECT) << context;
    ASSERT_EQ(a.INPUT, b.INPUT) << context;
}

// A loaded memory of `count` random records.
Conversation randomMemory(RandomCases& random, std::vector<std::string>& lines, std::size_t count) {
    Conversation c;
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back(random.record(lines));
        c.DATA.append(lines.back());
    }
    c.NUMOFLINES = static_cast<std::int32_t>(c.DATA.size()) - 1;
    return c;
}

// Every way of walking the index must give the same; Automatic is what the program uses.
class ScoringDifferential : public testing::TestWithParam<Searcher::Walk> {};

std::string walkName(const testing::TestParamInfo<Searcher::Walk>& info) {
    return nameOf(info.param);
}

INSTANTIATE_TEST_SUITE_P(Walks, ScoringDifferential,
                         testing::Values(Searcher::Walk::Automatic, Searcher::Walk::Scan,
                                         Searcher::Walk::Hashes),
                         walkName);

TEST_P(ScoringDifferential, IndexedScoringEqualsTheLiteralScanOverRandomRuns) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        RandomCases random(seed);
        std::vector<std::string> lines;
        Conversation literal = randomMemory(random, lines, random.below(40));
        for (auto& slot : literal.TRACKSUBJECT)
            slot = kSubjects[random.below(kSubjects.size())];
        Conversation indexed = literal;
        indexed.searcher.setWalk(GetParam());
        reference::ScoreTable SCORE;

        for (int turn = 0; turn < 12; ++turn) {
            const std::string subject = kSubjects[random.below(kSubjects.size())];
            literal.SUBJECTS = indexed.SUBJECTS = subject;
            const std::string INPUT = random.input();
            const std::string context = "seed " + std::to_string(seed) + " turn " +
                                        std::to_string(turn) + " input '" + INPUT + "' subject '" +
                                        subject + "'";
            expectSameScoring(literal, SCORE, indexed, INPUT, context);
            if (HasFatalFailure())
                return;

            // What happens between turns: learning, re-seeding, reloading.
            switch (random.below(6)) {
            case 0:
            case 1: {
                const std::string learnt = random.record(lines);
                literal.DATA.append(learnt);
                indexed.DATA.append(learnt);
                break;
            }
            case 2:
                BUILDMAINDATA(literal.DATA);
                BUILDMAINDATA(indexed.DATA);
                break;
            case 3: {
                // A reload: the same or edited content in a new list.
                RecordList reloaded = literal.DATA;
                if (!reloaded.empty() && random.below(2)) {
                    RecordList edited;
                    for (std::size_t i = 0; i < reloaded.size(); ++i)
                        edited.append(i == reloaded.size() / 2 ? random.record(lines)
                                                               : std::string(reloaded[i]));
                    reloaded = edited;
                }
                literal.DATA = reloaded;
                indexed.DATA = reloaded;
                literal.NUMOFLINES = indexed.NUMOFLINES =
                    static_cast<std::int32_t>(reloaded.size()) - 1;
                break;
            }
            default:
                break;
            }
        }
    }
}

// Turns with a random subject and input, each learning a record; every tenth
// turn brings the learnt records into the loaded range, as a reload would.
void compareLearningTurns(RandomCases& random, std::vector<std::string>& lines,
                          Conversation& literal, Conversation& indexed, int turns) {
    reference::ScoreTable SCORE;
    for (int turn = 0; turn < turns; ++turn) {
        const std::string subject = kSubjects[random.below(kSubjects.size())];
        literal.SUBJECTS = indexed.SUBJECTS = subject;
        const std::string INPUT = random.input();
        expectSameScoring(literal, SCORE, indexed, INPUT,
                          "turn " + std::to_string(turn) + " input '" + INPUT + "'");
        if (testing::Test::HasFatalFailure())
            return;
        const std::string learnt = random.record(lines);
        literal.DATA.append(learnt);
        indexed.DATA.append(learnt);
        if (turn % 10 == 9) {
            literal.NUMOFLINES = indexed.NUMOFLINES =
                static_cast<std::int32_t>(literal.DATA.size()) - 1;
        }
    }
}

// Big enough that common words have long lists of holders and the pruning
// skips through them over several blocks of records.
TEST_P(ScoringDifferential, LargeMemoryWithCommonWords) {
    RandomCases random(2024);
    std::vector<std::string> lines;
    Conversation literal = randomMemory(random, lines, 70000);
    Conversation indexed = literal;
    indexed.searcher.setWalk(GetParam());
    compareLearningTurns(random, lines, literal, indexed, 40);
}

// Memories shaped like real dialogue: a few words stand in half the questions, a
// long tail of others in few; questions of one to twelve words, so that many are
// as long as an input and escape the length penalty; subjects on a third of the
// lines, "$v" on some.
class ZipfMemory {
public:
    explicit ZipfMemory(unsigned seed) : random_(seed) {
        static const char* const kHead[] = {"i",    "you",  "the", "is",    "a",   "to",  "do",
                                            "what", "are",  "it",  "and",   "me",  "my",  "how",
                                            "that", "have", "he",  "where", "sad", "love"};
        for (const char* word : kHead)
            vocabulary_.emplace_back(word);
        while (vocabulary_.size() < 400)
            vocabulary_.push_back("w" + std::to_string(vocabulary_.size()));
        double sum = 0;
        for (std::size_t r = 0; r < vocabulary_.size(); ++r)
            cumulative_.push_back(sum += 1.0 / std::pow(static_cast<double>(r + 1), 1.05));
    }

    std::size_t below(std::size_t bound) { return random_() % bound; }

    const std::string& word() {
        const double u = std::uniform_real_distribution<double>(0, cumulative_.back())(random_);
        const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
        return vocabulary_[std::min<std::size_t>(at - cumulative_.begin(), vocabulary_.size() - 1)];
    }

    std::string words(std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += (i ? " " : "") + word();
        return out;
    }

    std::string record() {
        std::string line = words(1 + below(12));
        if (below(10) < 3)
            line += " " + kSubjects[1 + below(kSubjects.size() - 1)];
        if (below(100) < 3)
            line += " p=cat.jpg";
        if (below(100) < 4)
            line += " $v";
        return line + " ~ " + words(1 + below(6));
    }

    // A record's question, one or a few common words with or without a rare or
    // unknown one, or unknown words; as the input box leaves them.
    std::string input(const std::vector<std::string>& lines) {
        std::string text;
        switch (below(5)) {
        case 0:
        case 1: {
            const std::string& line = lines[below(lines.size())];
            std::size_t cut = line.find(" s=");
            if (cut == std::string::npos)
                cut = line.find(" ~ ");
            text = line.substr(0, cut);
            break;
        }
        case 2:
            text = vocabulary_[below(6)];
            break;
        case 3:
            text = words(1 + below(3)) + " " + (below(2) ? vocabulary_[200 + below(200)] : "zork");
            break;
        default:
            text = below(2) ? "zork" : "zork quux";
            break;
        }
        return text + " ";
    }

private:
    std::mt19937 random_;
    std::vector<std::string> vocabulary_;
    std::vector<double> cumulative_;
};

// Turns over a Zipf memory, with the subject changing as replies would change
// it; `repeat` writes every line that many times in a row.
void compareZipfTurns(Searcher::Walk walk, unsigned seed, std::size_t records, std::size_t repeat,
                      int turns) {
    ZipfMemory random(seed);
    std::vector<std::string> lines;
    Conversation literal;
    for (std::size_t i = 0; i < records; ++i) {
        if (i % repeat == 0)
            lines.push_back(random.record());
        literal.DATA.append(lines.back());
    }
    literal.NUMOFLINES = static_cast<std::int32_t>(literal.DATA.size()) - 1;
    Conversation indexed = literal;
    indexed.searcher.setWalk(walk);
    reference::ScoreTable SCORE;
    for (int turn = 0; turn < turns; ++turn) {
        const std::string subject = kSubjects[random.below(kSubjects.size())];
        literal.SUBJECTS = indexed.SUBJECTS = subject;
        const std::string INPUT = random.input(lines);
        expectSameScoring(literal, SCORE, indexed, INPUT,
                          "seed " + std::to_string(seed) + " turn " + std::to_string(turn) +
                              " input '" + INPUT + "' subject '" + subject + "'");
        if (testing::Test::HasFatalFailure())
            return;
        if (random.below(4) == 0) {
            lines.push_back(random.record());
            literal.DATA.append(lines.back());
            indexed.DATA.append(lines.back());
        }
    }
}

TEST_P(ScoringDifferential, ZipfMemoryWithRandomInputs) {
    compareZipfTurns(GetParam(), 11, 20000, 1, 20);
}

TEST_P(ScoringDifferential, ZipfMemoryWithEveryLineTenTimes) {
    compareZipfTurns(GetParam(), 12, 20000, 10, 20);
}

// Small Zipf memories, many of them: ties, near lengths and bonuses in every mix.
TEST_P(ScoringDifferential, SmallZipfMemories) {
    for (unsigned seed = 100; seed < 160; ++seed)
        compareZipfTurns(GetParam(), seed, 50 + seed % 7 * 40, 1 + seed % 3 * 4, 8);
}

// A memory large enough that its question hashes are made by two threads in
// two halves, which must give the same results one thread would.
TEST(ScoringDifferentialBuild, HashesMadeInTwoHalvesScoreLikeTheLiteralScan) {
    RandomCases random(77);
    std::vector<std::string> lines;
    Conversation literal = randomMemory(random, lines, 130000);
    Conversation indexed = literal;
    compareLearningTurns(random, lines, literal, indexed, 8);
}

// Many records learnt after the hashes were made: scanned at first, then hashed
// as parts of their own, which must score as the first ones do.
TEST_P(ScoringDifferential, RecordsLearntInBulkAfterTheHashing) {
    ZipfMemory random(21);
    std::vector<std::string> lines;
    Conversation literal;
    const auto learn = [&](std::size_t records) {
        for (std::size_t i = 0; i < records; ++i) {
            lines.push_back(random.record());
            literal.DATA.append(lines.back());
        }
        literal.NUMOFLINES = static_cast<std::int32_t>(literal.DATA.size()) - 1;
    };
    learn(12000);
    Conversation indexed = literal;
    indexed.searcher.setWalk(GetParam());
    reference::ScoreTable SCORE;
    for (const std::size_t more :
         {std::size_t{0}, std::size_t{9000}, std::size_t{20000}, std::size_t{17000}}) {
        const std::size_t before = literal.DATA.size();
        learn(more);
        for (std::size_t i = before; i < literal.DATA.size(); ++i)
            indexed.DATA.append(literal.DATA[i]);
        indexed.NUMOFLINES = literal.NUMOFLINES;
        for (int turn = 0; turn < 4; ++turn) {
            const std::string subject = kSubjects[random.below(kSubjects.size())];
            literal.SUBJECTS = indexed.SUBJECTS = subject;
            const std::string INPUT = random.input(lines);
            expectSameScoring(literal, SCORE, indexed, INPUT,
                              "records " + std::to_string(literal.DATA.size()) + " input '" +
                                  INPUT + "' subject '" + subject + "'");
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace
} // namespace ilvea
