// The score index kept in a file between runs: it reads back as the index it was,
// and only for the very memory file it was made from; a file that is damaged,
// cut short, foreign or stale is never taken for an index.

#include "knowledge/record_list.h"
#include "search/index_build.h"
#include "search/index_file.h"
#include "search/score_index.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace ilvea {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kWords = {"i",   "you", "the",  "is",   "are",
                                         "how", "old", "zork", "quux", "$v"};

std::string randomLine(std::mt19937& random, std::size_t k) {
    std::string line;
    const std::size_t n = 1 + random() % 6;
    for (std::size_t i = 0; i < n; ++i)
        line += (i ? " " : "") + kWords[random() % kWords.size()];
    // Rare words too, so that the token table grows past its first size.
    line += " w" + std::to_string(k % 5003);
    if (random() % 3 == 0)
        line += " s=bio.sbj";
    return line + " ~ " + kWords[random() % kWords.size()];
}

// A question whose last word stands further in than two bytes can say.
std::string farWordLine(std::size_t k) {
    std::string line = "how";
    for (int i = 0; i < 17000; ++i)
        line += " pad";
    return line + " far" + std::to_string(k) + " ~ x";
}

class IndexFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("ilvea-index-file-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::mt19937 random(1214);
        // Enough records to be indexed in two halves, then a turn's worth of
        // learning kept in lists apart and in the room behind long lists.
        for (std::size_t k = 0; k < 120000; ++k)
            data_.append(k == 50 || k == 100050 ? farWordLine(k) : randomLine(random, k));
        index_.sync(data_);
        for (std::size_t k = 0; k < 300; ++k)
            data_.append(randomLine(random, k * 7));
        index_.sync(data_);
        data_.saveToFile(memory());
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path memory() const { return folder_ / "memory.txt"; }
    fs::path kept() const { return folder_ / "memory.index"; }

    IndexStamp stamp() const {
        const std::optional<IndexStamp> stamp = stampOf(memory(), data_.size());
        EXPECT_TRUE(stamp);
        return *stamp;
    }

    std::string keptBytes() const {
        std::ifstream in(kept(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeKept(const std::string& bytes) const {
        std::ofstream(kept(), std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path folder_;
    RecordList data_;
    ScoreIndex index_;
};

TEST_F(IndexFile, ReadsBackAsTheIndexItWas) {
    ASSERT_TRUE(writeIndexFile(index_, stamp(), kept(), 0));
    EXPECT_TRUE(indexFileClaims(kept(), stamp()));
    std::optional<ScoreIndex> read = readIndexFile(kept(), stamp(), data_.generation());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isOf(data_));
    ASSERT_EQ(read->indexedCount(), data_.size());

    std::vector<std::string> words = kWords;
    for (const int k : {0, 1, 17, 4999, 5002})
        words.push_back("w" + std::to_string(k));
    for (const std::string far : {"far50", "far100050", "pad"})
        words.push_back(far);
    for (const std::string& word : words) {
        const std::span<const std::uint32_t> was = index_.postings(data_, word);
        const std::span<const std::uint32_t> is = read->postings(data_, word);
        EXPECT_FALSE(was.empty()) << word;
        EXPECT_EQ(std::vector<std::uint32_t>(is.begin(), is.end()),
                  std::vector<std::uint32_t>(was.begin(), was.end()))
            << word;
    }
    for (std::size_t r = 0; r < data_.size(); ++r)
        ASSERT_EQ(read->questionLength(r), index_.questionLength(r)) << r;
    const auto asVector = [](std::span<const std::uint32_t> s) {
        return std::vector<std::uint32_t>(s.begin(), s.end());
    };
    EXPECT_EQ(asVector(read->markedRecords()), asVector(index_.markedRecords()));
    std::string scratch;
    for (const std::string subject : {"s=bio.sbj", "bio.sbj", "zork"})
        EXPECT_EQ(asVector(read->recordsContaining(data_, subject, scratch)),
                  asVector(index_.recordsContaining(data_, subject, scratch)))
            << subject;

    // The index read goes on growing as one built does.
    data_.append("how old are you w1 ~ learnt");
    read->sync(data_);
    index_.sync(data_);
    EXPECT_EQ(asVector(read->postings(data_, "w1")), asVector(index_.postings(data_, "w1")));
}

TEST_F(IndexFile, IsNotReadForAnyOtherMemoryFile) {
    ASSERT_TRUE(writeIndexFile(index_, stamp(), kept(), 0));
    const IndexStamp made = stamp();
    const std::vector<std::pair<const char*, std::function<void(IndexStamp&)>>> others = {
        {"another device", [](IndexStamp& s) { ++s.memory.device; }},
        {"another inode", [](IndexStamp& s) { ++s.memory.inode; }},
        {"another size", [](IndexStamp& s) { ++s.memory.size; }},
        {"written since", [](IndexStamp& s) { ++s.memory.modifiedNanoseconds; }},
        {"changed since", [](IndexStamp& s) { ++s.memory.changedSeconds; }},
        {"another ending", [](IndexStamp& s) { s.tailHash ^= 1; }},
        {"other records", [](IndexStamp& s) { --s.records; }},
    };
    for (const auto& [what, change] : others) {
        IndexStamp other = made;
        change(other);
        EXPECT_FALSE(indexFileClaims(kept(), other)) << what;
        EXPECT_FALSE(readIndexFile(kept(), other, 1)) << what;
    }

    // memory.txt appended to by someone else: its stamp is not the one kept.
    std::ofstream(memory(), std::ios::binary | std::ios::app) << "how are you ~ fine\r\n";
    const std::optional<IndexStamp> now = stampOf(memory(), data_.size() + 1);
    ASSERT_TRUE(now);
    EXPECT_FALSE(readIndexFile(kept(), *now, 1));
}

TEST_F(IndexFile, ADamagedOrForeignFileIsNeverTaken) {
    ASSERT_TRUE(writeIndexFile(index_, stamp(), kept(), 0));
    const std::string good = keptBytes();
    ASSERT_GT(good.size(), 1000u);
    std::vector<std::pair<std::string, std::string>> bad = {
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"one byte more", good + "x"},
        {"text", "how are you ~ fine\r\n"},
    };
    for (const std::size_t at : {std::size_t{3}, std::size_t{100}, good.size() / 3,
                                 good.size() / 2 + 5, good.size() - 9, good.size() - 1}) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        bad.emplace_back("a byte changed at " + std::to_string(at), flipped);
    }
    std::mt19937 random(99);
    std::string noise(good.size(), '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    bad.emplace_back("noise", noise);
    for (const auto& [what, bytes] : bad) {
        writeKept(bytes);
        EXPECT_FALSE(readIndexFile(kept(), stamp(), 1)) << what;
    }
    writeKept(good);
    EXPECT_TRUE(readIndexFile(kept(), stamp(), 1));
}

// A kept index that reads slower than the memory loaded (one larger than the
// memory) is read after the question hashes are made, so that turns walk them
// meanwhile instead of scanning; a quicker one is read at once.
TEST_F(IndexFile, IsReadAfterTheQuestionHashesWhenItReadsSlowerThanTheMemoryLoaded) {
    ASSERT_TRUE(writeIndexFile(index_, stamp(), kept(), 0));
    const std::chrono::milliseconds loading(100);
    for (const bool slow : {true, false}) {
        IndexBuild build;
        ASSERT_TRUE(build.start(
            data_, KeptIndex{kept(), stamp(), slow ? 3 * loading : loading / 2, loading}));
        const QuestionHashes* hashes = build.waitForHashes(data_);
        EXPECT_EQ(hashes != nullptr, slow) << slow;
        build.wait();
        const std::optional<ScoreIndex> taken = build.take(data_);
        ASSERT_TRUE(taken) << slow;
        EXPECT_EQ(taken->indexedCount(), data_.size()) << slow;
        EXPECT_TRUE(fs::exists(kept())) << slow; // read and found sound, not built afresh
    }
}

TEST_F(IndexFile, IsNotWrittenWhenTheDiskWouldKeepTooLittleRoom) {
    EXPECT_FALSE(writeIndexFile(index_, stamp(), kept(), std::uint64_t{1} << 62));
    // Neither the index nor a temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

} // namespace
} // namespace ilvea
