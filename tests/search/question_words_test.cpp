// What scoring reads off a line is found many bytes at a time: the question
// text's words (hashed in pieces), and in one pass its question length, marker
// and first subject. Each must agree with a plain reading of the line, whatever
// the bytes.

#include "search/record_shape.h"
#include "search/word_hash.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {
namespace {

// The words a byte-by-byte reading finds: split at every space, kept when an
// input word could equal them.
std::vector<std::string> plainWords(std::string_view question) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= question.size(); ++i) {
        if (i < question.size() && question[i] != ' ')
            continue;
        const std::string_view word = question.substr(start, i - start);
        if (canMatchAWord(word))
            words.emplace_back(word);
        start = i + 1;
    }
    return words;
}

// A line of `size` bytes drawn from `bytes`.
std::string randomLine(std::mt19937& random, std::string_view bytes, std::size_t size) {
    std::string line;
    for (std::size_t i = 0; i < size; ++i)
        line += bytes[random() % bytes.size()];
    return line;
}

std::vector<std::string> foundWords(const std::string& line) {
    std::vector<std::string> words;
    forEachQuestionWord(line, questionLengthOf(line),
                        [&](std::string_view word) { words.emplace_back(word); });
    return words;
}

TEST(QuestionWords, AreThoseOfAPlainReadingOfTheQuestionText) {
    // Spaces at every place in an eight-byte block, runs of them, '!' right after
    // a space (a byte a careless eight-byte test takes for a space), tabs and
    // bytes above 127.
    const std::vector<std::string> lines = {
        "",
        "~",
        "a ~ b",
        "i ~ x",
        " i  ~ x",
        "how old are you ~ 19",
        "a b c d e f g h i j k l m n o p ~ q",
        "abcdefg hijklmn opqrstu vwxyz ~ x",
        "abcdefgh ijklmnop qrstuvwx ~ y",
        "a !b  !!c   !d ~ e",
        "tab\there  x\t ~ y",
        "caf\xc3\xa9 na\xc3\xafve \xe2\x80\x94 ok ~ z",
        "who are you s=bio.sbj ~ me",
        "        eight spaces then words          ~ end",
        "no answer marker at all here",
    };
    for (const std::string& line : lines) {
        const std::size_t length = questionLengthOf(line);
        const std::string question = line.substr(0, length == 0 ? 0 : length - 1);
        EXPECT_EQ(foundWords(line), plainWords(question)) << line;
    }

    std::mt19937 random(1214);
    const std::string bytes = " ! a\tb\xc3\xa9z ";
    // Up to three masks of 64 bytes, with answers of every length after them.
    for (int k = 0; k < 4000; ++k) {
        std::string line = randomLine(random, bytes, random() % 200);
        line += " ~ answer";
        line.resize(line.size() - random() % 7);
        const std::size_t length = questionLengthOf(line);
        EXPECT_EQ(foundWords(line), plainWords(line.substr(0, length == 0 ? 0 : length - 1)))
            << '"' << line << '"';
    }
}

TEST(TokenHash, DependsOnTheWordsBytesOnlyAndTellsWordsApart) {
    // Each word inside a longer text hashes as a copy of it on its own does, for
    // every length and place: only the word's own bytes are read.
    std::mt19937 random(77);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += static_cast<char>('a' + random() % 26);
    std::set<std::uint64_t> seen;
    std::set<std::string> words;
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t at = 0; at + length <= 60; at += 7) {
            const std::string_view inside = std::string_view(text).substr(at, length);
            const std::string copy(inside);
            EXPECT_EQ(hashToken(inside), hashToken(copy)) << length << " at " << at;
            seen.insert(hashToken(copy));
            words.insert(copy);
        }
    // Different words of these lengths all hash apart.
    EXPECT_EQ(seen.size(), words.size());

    // Words one byte apart, at each place, do not collide either.
    std::set<std::uint64_t> neighbours;
    const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t place = 0; place < base.size(); ++place) {
        std::string changed = base;
        changed[place] = '#';
        neighbours.insert(hashToken(changed));
    }
    neighbours.insert(hashToken(base));
    EXPECT_EQ(neighbours.size(), base.size() + 1);
}

void expectShapeOfSeparateSearches(const std::string& line) {
    const LineShape shape = shapeOf(line);
    EXPECT_EQ(shape.questionLength, questionLengthOf(line)) << '"' << line << '"';
    EXPECT_EQ(shape.hasMarker, line.find("$v") != std::string::npos) << '"' << line << '"';
    EXPECT_EQ(shape.firstSubjectEnding, findSubjectEnding(line)) << '"' << line << '"';
}

TEST(LineShape, IsWhatTheSeparateSearchesFind) {
    const std::vector<std::string> lines = {
        "",
        "~",
        "~ x",
        "x ~",
        "s=",
        "s=a.sbj ~ b",
        "a s=b.sbj ~ c",
        "as=b.sbj ~ c",
        "a ~ b s=c.sbj",
        "a~b ~ c",
        "a ~~ b ~ c",
        "$v",
        "a $ v ~ $v",
        "a $$v ~ b",
        "ends in $",
        "jjj.sbj.sbj",
        ".sbj",
        "sbj.sb ~ j",
        // The same near the sixteen-byte boundaries.
        "fifteen bytes.s s=x.sbj ~ y",
        "sixteen bytes..s=x.sbj ~ y",
        "0123456789abcde ~ $v",
        "0123456789abcdef$v ~ x",
        "0123456789abcde$v ~ x",
        "0123456789ab.sbj ~ x",
        "0123456789abc.sbj ~ x",
        "0123456789abcdefghijklmnopqrstu s=a.sbj ~ b.sbj",
        "who are you s=bio.sbj p=me.jpg $v motivation ~ I am Ilvea",
    };
    for (const std::string& line : lines)
        expectShapeOfSeparateSearches(line);

    // Lines of the bytes the searches look for, at every length up to five
    // blocks of sixteen, so that each kind falls at every place in a block.
    std::mt19937 random(1230);
    const std::string bytes = " s=~$v.sbjx";
    for (int k = 0; k < 20000; ++k) {
        expectShapeOfSeparateSearches(randomLine(random, bytes, random() % 80));
    }
}

} // namespace
} // namespace ilvea
