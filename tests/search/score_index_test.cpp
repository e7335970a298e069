// The score index's lists against what a plain look at every line gives: each
// word's records, across small appends (kept apart) and large ones (laid out
// again), and the records that contain a subject, told from the bytes packed
// before each ".sbj" key.

#include "knowledge/record_list.h"
#include "search/record_shape.h"
#include "search/score_index.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace ilvea {
namespace {

const std::vector<std::string> kWords = {"i", "you", "the", "is", "are", "how", "old", "zork"};

std::string randomLine(std::mt19937& random) {
    std::string line;
    const std::size_t n = 1 + random() % 6;
    for (std::size_t i = 0; i < n; ++i)
        line += (i ? " " : "") + kWords[random() % kWords.size()];
    if (random() % 3 == 0)
        line += " s=bio.sbj";
    return line + " ~ " + kWords[random() % kWords.size()];
}

// The records whose question text (the words before " s=" or " ~ ") holds `word`.
std::vector<std::uint32_t> recordsHolding(const RecordList& data, const std::string& word) {
    std::vector<std::uint32_t> records;
    for (std::size_t r = 0; r < data.size(); ++r) {
        const std::string line(data[r]);
        std::size_t cut = line.find(" s=");
        if (cut == std::string::npos)
            cut = line.find(" ~ ");
        const std::string question = " " + line.substr(0, cut) + " ";
        if (question.find(" " + word + " ") != std::string::npos)
            records.push_back(static_cast<std::uint32_t>(r));
    }
    return records;
}

void expectListsMatch(const ScoreIndex& index, const RecordList& data, const std::string& when) {
    for (const std::string& word : kWords) {
        const std::span<const std::uint32_t> listed = index.postings(data, word);
        EXPECT_EQ(std::vector<std::uint32_t>(listed.begin(), listed.end()),
                  recordsHolding(data, word))
            << word << " " << when;
    }
}

TEST(ScoreIndex, WordListsHoldEveryRecordOnceAcrossSmallAndLargeAppends) {
    std::mt19937 random(5);
    RecordList data;
    for (int i = 0; i < 3000; ++i)
        data.append(randomLine(random));
    ScoreIndex index;
    index.sync(data);
    expectListsMatch(index, data, "after the first build");
    // One record a turn goes to lists kept apart; after enough of them, and after a
    // large append, the lists are laid out again. Each must still read the same.
    for (int turn = 0; turn < 400; ++turn) {
        data.append(randomLine(random));
        index.sync(data);
        if (turn % 50 == 0)
            expectListsMatch(index, data, "after turn " + std::to_string(turn));
    }
    // Large enough to be indexed in two halves, joined onto lists that have
    // records kept apart and in their room.
    for (int i = 0; i < 110000; ++i)
        data.append(randomLine(random));
    index.sync(data);
    expectListsMatch(index, data, "after a large append");
    // A word said twice in one question is listed once.
    data.append("you you you ~ me");
    index.sync(data);
    expectListsMatch(index, data, "after a repeated word");
}

// Mostly words seen once: a turn's record then goes to the lists through its
// sorted (word, record) pairs rather than a count over every word.
TEST(ScoreIndex, WordListsStayExactWhenMostWordsAreUnique) {
    std::mt19937 random(9);
    RecordList data;
    std::size_t fresh = 0;
    const auto line = [&] {
        std::string text = kWords[random() % kWords.size()];
        for (int i = 0; i < 4; ++i)
            text += " u" + std::to_string(fresh++);
        return text + " " + kWords[random() % kWords.size()] + " ~ x";
    };
    for (int i = 0; i < 2000; ++i)
        data.append(line());
    ScoreIndex index;
    index.sync(data);
    for (int turn = 0; turn < 300; ++turn) {
        data.append(line());
        if (turn % 7 == 0)
            data.append("u" + std::to_string(random() % fresh) + " i i ~ again");
        index.sync(data);
    }
    expectListsMatch(index, data, "after single appends");
    for (const std::string word : {"u5", "u7999", "u8003"}) {
        const std::span<const std::uint32_t> listed = index.postings(data, word);
        EXPECT_EQ(std::vector<std::uint32_t>(listed.begin(), listed.end()),
                  recordsHolding(data, word))
            << word;
    }
}

// A word's bytes are read back from the first line that holds it, at its offset
// there: near the start, past what a byte can say, in either half of a large
// build, and in a turn's learning. Long questions' lengths are kept apart.
TEST(ScoreIndex, AWordIsFoundWhereverItStandsInItsFirstLine) {
    std::mt19937 random(17);
    const auto longLine = [](const std::string& last) {
        std::string line = "far";
        for (int i = 0; i < 20000; ++i)
            line += " pad";
        return line + " " + last + " you ~ x";
    };
    RecordList data;
    for (std::size_t k = 0; k < 120000; ++k) {
        if (k == 10)
            data.append(longLine("farA farB"));
        else if (k == 60005)
            data.append("farB i ~ near the start here, far in the first half");
        else if (k == 110000)
            data.append(longLine("farC farA"));
        else if (k == 115000)
            data.append("farC farA ~ again, near the start");
        else
            data.append(randomLine(random));
    }
    ScoreIndex index;
    index.sync(data);
    const std::vector<std::string> words = {"far", "pad", "farA", "farB", "farC", "farD", "you"};
    const auto expectFound = [&](const std::string& when) {
        // Lengths from 255 bytes on are kept apart from the rest.
        for (std::size_t r = 0; r < data.size(); ++r)
            ASSERT_EQ(index.questionLength(r), questionLengthOf(data[r])) << r << " " << when;
        for (const std::string& word : words) {
            const std::span<const std::uint32_t> listed = index.postings(data, word);
            EXPECT_EQ(std::vector<std::uint32_t>(listed.begin(), listed.end()),
                      recordsHolding(data, word))
                << word << " " << when;
        }
    };
    expectFound("after the build");
    data.append(longLine("farD"));
    data.append("farD ~ learnt");
    index.sync(data);
    expectFound("after learning");
}

TEST(ScoreIndex, SubjectRecordsAreThoseWhosePaddedLineContainsTheSubject) {
    RecordList data;
    for (const char* line :
         {"s=bio.sbj ~ at the very start", "a s=bio.sbj ~ b", "a xs=bio.sbj ~ b", "a =bio.sbj ~ b",
          "a ts=bio.sbj ~ b", "a s=bio.sbj s=bio.sbj ~ twice", "a s=bio.sbjx ~ b",
          "a longprefix=bio.sbj ~ b", "a verylongprefix=bio.sbj ~ b", "no subject ~ here",
          "a s=x.sbj ~ b s=bio.sbj", "=bio.sbj", "a s=bio.sb ~ j"})
        data.append(line);
    ScoreIndex index;
    index.sync(data);
    for (const std::string subject :
         {"s=bio.sbj", "=bio.sbj", "xs=bio.sbj", "ts=bio.sbj", "verylongprefix=bio.sbj",
          "longprefix=bio.sbj", "ylongprefix=bio.sbj", "a s=bio.sbj", "s=x.sbj", "bio.sbj"}) {
        std::vector<std::uint32_t> expected;
        for (std::size_t r = 0; r < data.size(); ++r)
            if ((" " + std::string(data[r]) + " ").find(subject) != std::string::npos)
                expected.push_back(static_cast<std::uint32_t>(r));
        std::string scratch;
        const std::span<const std::uint32_t> found =
            index.recordsContaining(data, subject, scratch);
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected) << subject;
    }
}

} // namespace
} // namespace ilvea
