// The walk through the records' question hashes bounds scores from above and
// reads a line only when its bound reaches the best score: it must find exactly
// what the scan finds, also where a bound is far above the score (a word of
// another word's hash, a word held twice) or where the hashes say little (very
// long questions, lines with too many words, subjects found anywhere).

#include "knowledge/record_list.h"
#include "search/hash_walk.h"
#include "search/hashes_build.h"
#include "search/question_hashes.h"
#include "search/score_rule.h"
#include "search/searcher.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// A word other than `word` with the same question hash.
std::string sameHashAs(const std::string& word) {
    // Tries "w0", "w1" and so on until one collides, so it returns only if some such word shares
    // the hash. `word` must not itself be "w" and a number, or it could be handed back as its own
    // twin.
    for (int k = 0;; ++k) {
        std::string other = "w" + std::to_string(k);
        if (QuestionHashes::hashOf(other) == QuestionHashes::hashOf(word))
            return other;
    }
}

// A subject key other than "=bio.sbj" with the same subject key hash.
std::string keySharingBiosHash() {
    // A candidate starts with "=k", so it can never be "=bio.sbj" itself, and any match is a true
    // collision between two different keys.
    for (int k = 0;; ++k) {
        std::string key = "=k" + std::to_string(k) + ".sbj";
        if (QuestionHashes::subjectKeyHashOf(key) == QuestionHashes::subjectKeyHashOf("=bio.sbj"))
            return key;
    }
}

// Numbers each copy so that the words all differ: repeated("long", 3) gives "long0 long1 long2".
std::string repeated(const std::string& word, int times) {
    std::string out;
    for (int k = 0; k < times; ++k)
        out += (k ? " " : "") + word + std::to_string(k);
    return out;
}

// Enough records for two parts of several blocks each; the interesting ones sit
// around the middle, near the ends and across blocks, between lines of filler.
RecordList trickyMemory(const std::string& collider) {
    // Ten words of 5 bytes, fifty of 6 and 59 spaces make 409 bytes.
    const std::string longQuestion = repeated("long", 60); // far beyond 255 bytes
    const std::vector<std::string> tricky = {
        collider + " pear ~ shares apple's hash only",
        collider + " " + collider + " pear ~ twice, still one word",
        "apple pear ~ the real one",
        "apple apple ~ held twice",
        "pear $v ~ marked",
        "plum s=bio.sbj ~ with a subject",
        "plum ~ about bio and more",
        "s=bio.sbj apple ~ subject first",
        repeated("many", 300) + " apple ~ too many words to hash",
        longQuestion + " ~ a long question",
        longQuestion + "x ~ a byte longer",
        "~ no question at all",
        "filler 7 words s=bio.sbj ~ a common word and the subject",
        "plum x=bio.sbj ~ the subject's key, not the subject",
        "plum s=one.sbj s=bio.sbj ~ two subjects",
        "plum s" + keySharingBiosHash() + " ~ a key of the same hash",
        "plum s=one.sbj $v ~ another subject and the marker",
    };
    RecordList data;
    // The 17 tricky lines recur every 20011 records, so they start at 0, 20011, 40022 and so on up
    // to 260143: fourteen rounds, each complete within the 280000 records.
    constexpr std::size_t kRecords = 280000;
    for (std::size_t k = 0; k < kRecords; ++k) {
        if (k % 20011 < tricky.size())
            data.append(tricky[k % 20011]);
        else if (k % 20011 == 50)
            data.append(collider + " ~ alone");
        else
            data.append("filler " + std::to_string(k % 5000) + " words ~ nothing");
    }
    return data;
}

// `inputLength` is set apart from `words`, so a case can place the length penalty where it wants
// it. `name` only labels failures.
struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string subject;
    std::size_t inputLength;
};

BestRecords scoreWith(Searcher::Walk walk, const RecordList& data, const Query& query,
                      std::uint32_t first, std::uint32_t end) {
    // A new searcher for each call keeps anything prepared for an earlier query or list out of
    // this result.
    Searcher searcher;
    searcher.setWalk(walk);
    BestRecords best;
    searcher.score(data, query, first, end, best);
    return best;
}

TEST(QuestionHashes, TheWalkFindsWhatTheScanFindsWhereBoundsAreLoose) {
    const std::string collider = sameHashAs("apple");
    const std::string longQuestion = repeated("long", 60);
    // The input lengths decide which record wins. With "a byte longer" the input is 413 bytes: the
    // 409-byte question counts as 411 and loses 5 points, while the one ending in "x" counts as
    // 412, within the one byte allowed, and wins. "rare words beat the common one" sets two rare
    // words, 20 points, against the 10 of "words"; "common words could beat the rare one" turns
    // that round.
    const std::vector<Case> cases = {
        {"word", {"apple"}, "", 7},
        {"word and its hash twin", {"apple", collider}, "", 12},
        {"only the twin", {collider}, "", 8},
        {"common with rare", {"pear", "apple"}, "", 12},
        {"subject with .sbj", {"plum"}, "s=bio.sbj", 6},
        {"subject found anywhere", {"plum"}, "bio", 6},
        {"subject any line may hold, and no word held", {"nowhere"}, "nothing", 9},
        {"subject at the padding", {"plum"}, " s=bio.sbj", 6},
        {"bonuses only", {"nowhere"}, "s=bio.sbj", 9},
        {"long question", {"long0", "long1"}, "", longQuestion.size() + 2},
        {"a byte longer", {"long0"}, "", longQuestion.size() + 4},
        {"too many words", {"many3", "apple"}, "", 3000},
        {"nothing matches", {"zzz"}, "", 5},
        {"rare words beat the common one", {"words", "apple", "pear"}, "", 12},
        {"common words could beat the rare one", {"filler", "words", "plum"}, "", 18},
        {"common words only", {"filler", "words"}, "s=bio.sbj", 14},
        {"a rare word wins after all", {"words", "plum"}, "", 6},
        {"a common word and the subject near the length", {"filler"}, "s=bio.sbj", 17},
    };
    RecordList data = trickyMemory(collider);
    const auto n = static_cast<std::uint32_t>(data.size());
    // Stays false throughout, so the build is never told to stop and has to finish.
    const std::atomic<bool> never{false};
    QuestionHashes hashes;
    ASSERT_TRUE(hashes.build(data.span(), never));
    // These two checks guard the memory itself: with fewer parts or smaller ones, the ranges below
    // would no longer cross the boundaries they are meant to cross, and the comparisons could pass
    // without testing them.
    ASSERT_EQ(hashes.parts().size(), 2u);
    ASSERT_GT(hashes.parts()[1].end - hashes.parts()[1].first, 2 * QuestionHashes::kBlockRecords);
    for (const Case& c : cases) {
        Query query;
        for (const std::string& word : c.words)
            query.words.push_back({word, score_rule::kPointsPerWord});
        query.subject = c.subject;
        query.inputLength = c.inputLength;
        // With n = 280000 these are the whole list, a start inside the first tricky group,
        // [139997, 160050) around the middle, five records, and [205530, 271079), a little over
        // 65536 records. The five are two fillers, 40020 and 40021, then the first three tricky
        // lines from 40022.
        for (const auto& [first, end] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                 {0, n},
                 {5, n},
                 {n / 2 - 3, n / 2 + 20050},
                 {40020, 40025},
                 {n / 2 + 65530, n / 2 + 2 * 65536 + 7}}) {
            const BestRecords scanned = scoreWith(Searcher::Walk::Scan, data, query, first, end);
            BestRecords hashed;
            // Called directly rather than through a Searcher, so the hash walk is certainly the
            // one compared.
            scoreThroughHashes(data, hashes, ScoreRule(query), first, end, hashed);
            EXPECT_EQ(hashed.best, scanned.best) << c.name << " [" << first << ", " << end << ")";
            // Compares the order as well as the members, so the walk must report equal scores in
            // the scan's record order.
            EXPECT_EQ(hashed.records, scanned.records)
                << c.name << " [" << first << ", " << end << ")";
        }
    }
}

TEST(QuestionHashes, RecordsLearntAfterTheHashesAreScanned) {
    const std::string collider = sameHashAs("apple");
    RecordList data = trickyMemory(collider);
    Query query;
    query.words.push_back({"apple", score_rule::kPointsPerWord});
    query.inputLength = 7;
    // The same searcher serves both turns; a new one for the second would see the appended records
    // from the start and test nothing about learning.
    Searcher searcher;
    searcher.setWalk(Searcher::Walk::Hashes);
    BestRecords before;
    searcher.score(data, query, 0, static_cast<std::uint32_t>(data.size()), before);
    data.append("apple ~ learnt");
    data.append(collider + " ~ learnt too");
    BestRecords after;
    const auto n = static_cast<std::uint32_t>(data.size());
    searcher.score(data, query, 0, n, after);
    const BestRecords scanned = scoreWith(Searcher::Walk::Scan, data, query, 0, n);
    EXPECT_EQ(after.best, scanned.best);
    EXPECT_EQ(after.records, scanned.records);
    // n is 280002, so n - 2 is the appended "apple ~ learnt". The last record, which only shares
    // the hash, must not follow it.
    EXPECT_EQ(after.records.back(), n - 2);
}

// The build goes Making, Ready; the hashes are offered once made, and only
// for the content they are of.
TEST(QuestionHashes, ABuildOffersThemOnceMadeAndOnlyForItsContent) {
    const RecordList large = trickyMemory(sameHashAs("apple"));
    // Declared after `large`, so it is destroyed first and the list outlives whatever the build
    // reads from it.
    HashesBuild build;
    EXPECT_EQ(build.phase(), HashesBuild::Phase::Idle);
    ASSERT_TRUE(build.start(large));
    // Without this wait the phase could still be Making at the next check.
    build.waitWhileMaking();
    EXPECT_EQ(build.phase(), HashesBuild::Phase::Ready);
    const QuestionHashes* hashes = build.readyHashes(large);
    ASSERT_NE(hashes, nullptr);
    EXPECT_EQ(hashes->size(), large.size());
    // The copy holds equal lines, yet the hashes are refused: content is told by identity, not by
    // comparing text.
    const RecordList copy = large; // another content
    EXPECT_EQ(build.readyHashes(copy), nullptr);
}

// Extended over the records learnt since, the hashes walk as if made at once.
TEST(QuestionHashes, ExtendedTheyWalkAsIfMadeAtOnce) {
    const std::string collider = sameHashAs("apple");
    RecordList data = trickyMemory(collider);
    const std::atomic<bool> never{false};
    QuestionHashes hashes;
    ASSERT_TRUE(hashes.build(data.span(), never));
    // Every third line is "apple plum", 23334 of them, and the others "pear words", so rare and
    // common words both gain records past the first build.
    for (int k = 0; k < 70000; ++k)
        data.append((k % 3 ? "pear words " : "apple plum ") + std::to_string(k % 101) + " ~ x");
    data.append("apple " + collider + " s=bio.sbj ~ $v learnt last");
    // Takes the whole list, not just the new lines; the size then has to reach 350001.
    hashes.extend(data.span());
    EXPECT_EQ(hashes.size(), data.size());
    const auto n = static_cast<std::uint32_t>(data.size());
    for (const char* subject : {"", "s=bio.sbj"}) {
        Query query;
        // Both words share one hash but earn their points separately, so a line holding only one
        // of them must not be credited with both.
        query.words = {{"apple", score_rule::kPointsPerWord},
                       {collider, score_rule::kPointsPerWord}};
        query.subject = subject;
        query.inputLength = 12;
        const BestRecords scanned = scoreWith(Searcher::Walk::Scan, data, query, 0, n);
        BestRecords hashed;
        scoreThroughHashes(data, hashes, ScoreRule(query), 0, n, hashed);
        EXPECT_EQ(hashed.best, scanned.best) << subject;
        EXPECT_EQ(hashed.records, scanned.records) << subject;
    }
}

} // namespace
} // namespace ilvea
