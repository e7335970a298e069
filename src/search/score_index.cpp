#include "search/score_index.h"

#include "knowledge/record_list.h"
#include "knowledge/two_halves.h"
#include "search/record_shape.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string_view>

namespace ilvea {

namespace {

// Up to kPackedBefore bytes before position `at`, the nearest in the lowest byte,
// with their number in the top byte.
constexpr std::size_t kPackedBefore = 7;
std::uint64_t packBefore(std::string_view text, std::size_t at) {
    const std::size_t n = std::min(at, kPackedBefore);
    std::uint64_t packed = static_cast<std::uint64_t>(n) << 56;
    for (std::size_t i = 0; i < n; ++i)
        packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[at - 1 - i]))
                  << (8 * i);
    return packed;
}

// A large run's vectors would double their way up, each holding its old and its
// new copy for a moment, and the two halves of a build do so at once. From two
// early samples of the run, they are given about the room the whole run needs:
// its word occurrences grow with its records, its distinct words by a power of
// them between 0 and 1 that the samples tell.
class RoomAhead {
public:
    RoomAhead(ScoreIndex::Shard& shard, std::size_t first, std::size_t end)
        : shard_(shard), first_(first), end_(end), occurrences_(shard.pendingTokens.size()),
          words_(shard.wordCount()) {
        if (!isLarge())
            return;
        shard.pendingRecords.reserve(shard.pendingRecords.size() + (end - first));
        shard.pendingEnds.reserve(shard.pendingEnds.size() + (end - first));
    }
    // Called with the first record of each batch.
    void at(std::size_t record) {
        if (!isLarge() || sampled_ == 2)
            return;
        const std::size_t done = record - first_;
        const std::size_t span = end_ - first_;
        if (sampled_ == 0 && done >= span / 32) {
            firstWords_ = shard_.wordCount() - words_;
            firstRecords_ = done;
            sampled_ = 1;
        } else if (sampled_ == 1 && done >= span / 16) {
            sampled_ = 2;
            reserve(done);
        }
    }

private:
    bool isLarge() const { return end_ - first_ >= kLargeRun; }
    void reserve(std::size_t done) {
        const double words = static_cast<double>(shard_.wordCount() - words_);
        const double occurrences = static_cast<double>(shard_.pendingTokens.size() - occurrences_);
        const double growth = static_cast<double>(end_ - first_) / static_cast<double>(done);
        double power = 1;
        if (firstWords_ > 0 && words > static_cast<double>(firstWords_))
            power = std::clamp(std::log(words / static_cast<double>(firstWords_)) /
                                   std::log(static_cast<double>(done) / firstRecords_),
                               0.0, 1.0);
        constexpr double kMargin = 1.1;
        const auto moreOccurrences = static_cast<std::size_t>(occurrences * growth * kMargin);
        const auto moreWords = std::min(
            moreOccurrences, static_cast<std::size_t>(words * std::pow(growth, power) * kMargin));
        shard_.pendingTokens.reserve(occurrences_ + moreOccurrences);
        shard_.wordOffsets.reserve(words_ + moreWords);
        shard_.unlistedFirst.reserve(shard_.unlistedFirst.size() + moreWords);
        shard_.wordSlots.reserve(words_ + moreWords);
    }

    static constexpr std::size_t kLargeRun = 65536;
    ScoreIndex::Shard& shard_;
    std::size_t first_;
    std::size_t end_;
    std::size_t occurrences_;
    std::size_t words_;
    int sampled_ = 0;
    std::size_t firstWords_ = 0;
    std::size_t firstRecords_ = 0;
};

// Stops early, leaving the shard part-built, when `progress` says not to go on.
void indexRange(ScoreIndex::Shard& shard, RecordSpan data, std::size_t first, std::size_t end,
                BuildProgress* progress) {
    // Room for the run, growing geometrically: a reserve of exactly one more
    // record would copy every length on every turn's learning.
    const auto makeRoom = [&](auto& lengths) {
        const std::size_t needed = lengths.size() + (end - first);
        if (needed > lengths.capacity())
            lengths.reserve(std::max(needed, lengths.capacity() + lengths.capacity() / 2));
    };
    makeRoom(shard.lengthCodes);
    // A batch of records' words is found and hashed first, their slots asked for
    // meanwhile, and then interned: in a table of millions of words nearly every
    // look misses the cache, and several can miss at once.
    constexpr std::size_t kBatch = 32;
    std::vector<ScoreIndex::Shard::Word> words;
    std::size_t wordEnds[kBatch];
    LineShape shapes[kBatch];
    constexpr std::size_t kStopCheckEvery = 4096;
    std::size_t wordsTold = shard.pendingTokens.size();
    RoomAhead room(shard, first, end);
    for (std::size_t batch = first; batch < end; batch += kBatch) {
        room.at(batch);
        if (progress && (batch - first) % kStopCheckEvery < kBatch) {
            if (batch > first)
                progress->advanced(kStopCheckEvery, shard.pendingTokens.size() - wordsTold,
                                   shard.wordCount());
            wordsTold = shard.pendingTokens.size();
            if (!progress->goOn())
                return;
        }
        const std::size_t batchEnd = std::min(end, batch + kBatch);
        words.clear();
        for (std::size_t record = batch; record < batchEnd; ++record) {
            const std::string_view line = data.at(record);
            shapes[record - batch] = shapeOf(line);
            forEachQuestionWord(line, shapes[record - batch].questionLength,
                                [&](std::string_view token) {
                                    const std::uint64_t hash = hashToken(token);
                                    shard.wordSlots.prefetch(hash);
                                    words.push_back({token, hash});
                                });
            wordEnds[record - batch] = words.size();
        }
        std::size_t from = 0;
        for (std::size_t record = batch; record < batchEnd; ++record) {
            const std::size_t to = wordEnds[record - batch];
            shard.add(static_cast<std::uint32_t>(record), shapes[record - batch],
                      std::span<const ScoreIndex::Shard::Word>(words).subspan(from, to - from),
                      data);
            from = to;
        }
    }
}

} // namespace

void ScoreIndex::Shard::add(std::uint32_t record, const LineShape& shape,
                            std::span<const Word> words, RecordSpan lines) {
    const std::string_view line = lines.at(record);
    const std::size_t length = shape.questionLength;
    lengthCodes.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(length, kLongQuestion)));
    if (length >= kLongQuestion)
        longQuestions.push_back((std::uint64_t{record} << 32) |
                                std::min<std::size_t>(length, 0xFFFFFFFFu));

    // A word the question holds twice is listed once: its id is dropped here
    // rather than a last record kept for every word while the lists are laid out.
    const std::size_t begin = pendingTokens.size();
    for (const Word& word : words)
        pendingTokens.push_back(internWord(word, record, lines));
    const auto held = pendingTokens.begin() + static_cast<std::ptrdiff_t>(begin);
    constexpr std::size_t kFewWords = 16;
    if (words.size() <= kFewWords) {
        auto kept = held;
        for (auto it = held; it != pendingTokens.end(); ++it)
            if (std::find(held, kept, *it) == kept)
                *kept++ = *it;
        pendingTokens.erase(kept, pendingTokens.end());
    } else {
        std::sort(held, pendingTokens.end());
        pendingTokens.erase(std::unique(held, pendingTokens.end()), pendingTokens.end());
    }
    pendingRecords.push_back(record);
    pendingEnds.push_back(pendingTokens.size());

    if (shape.hasMarker)
        marked.push_back(record);

    for (std::size_t end = shape.firstSubjectEnding; end != std::string_view::npos;
         end = findSubjectEnding(line, end)) {
        const std::string_view key = subjectKeyOf(line, end);
        if (key.empty())
            continue;
        const std::uint32_t id = subjectKeys.intern(key);
        if (id == subjectKeyRecords.size()) {
            subjectKeyRecords.emplace_back();
            subjectKeyBefore.emplace_back();
        }
        subjectKeyRecords[id].push_back(record);
        subjectKeyBefore[id].push_back(packBefore(line, end - key.size()));
    }
}

std::uint32_t valueKeptApart(const LargeVector<std::uint64_t>& kept, std::uint64_t key,
                             std::uint32_t otherwise) {
    const auto found = std::lower_bound(kept.begin(), kept.end(), key << 32);
    return found != kept.end() && (*found >> 32) == key ? static_cast<std::uint32_t>(*found)
                                                        : otherwise;
}

void ScoreIndex::Shard::append(const Shard& later, RecordSpan lines, BuildProgress* progress) {
    constexpr std::uint32_t kAhead = 16;
    const std::size_t laterWords = later.wordCount();
    wordSlots.reserve(wordCount() + laterWords);
    wordOffsets.reserve(wordCount() + laterWords);
    unlistedFirst.reserve(laterWords);
    // Each later word's id here.
    LargeVector<std::uint32_t> mineOf(laterWords, TokenSlots::kMissing);
    // The hashes of the words a little ahead, whose slots are asked for meanwhile.
    std::uint64_t hashes[kAhead];
    const auto hashOf = [&](std::uint32_t id) { return hashToken(later.wordText(id, lines)); };
    for (std::uint32_t id = 0; id < kAhead && id < laterWords; ++id)
        hashes[id] = hashOf(id);
    constexpr std::uint32_t kStopCheckEvery = 65536;
    for (std::uint32_t id = 0; id < laterWords; ++id) {
        if (progress && id % kStopCheckEvery == 0 && !progress->goOn())
            return;
        const std::uint64_t hash = hashes[id % kAhead];
        if (id + kAhead < laterWords) {
            hashes[id % kAhead] = hashOf(id + kAhead);
            wordSlots.prefetch(hashes[id % kAhead]);
        }
        const std::span<const std::uint32_t> records = later.list(id);
        if (!records.empty())
            mineOf[id] = internWord({later.wordText(id, lines), hash}, records.front(), lines);
    }
    // Nothing is read by its bytes until the lists hold every word.
    releaseMemory(unlistedFirst);
    joinLists(later, mineOf);
    listedWords = wordCount();
    for (std::uint32_t id = 0; id < later.subjectKeys.size(); ++id) {
        const std::uint32_t mine = subjectKeys.intern(later.subjectKeys.token(id));
        if (mine == subjectKeyRecords.size()) {
            subjectKeyRecords.emplace_back();
            subjectKeyBefore.emplace_back();
        }
        subjectKeyRecords[mine].insert(subjectKeyRecords[mine].end(),
                                       later.subjectKeyRecords[id].begin(),
                                       later.subjectKeyRecords[id].end());
        subjectKeyBefore[mine].insert(subjectKeyBefore[mine].end(),
                                      later.subjectKeyBefore[id].begin(),
                                      later.subjectKeyBefore[id].end());
    }
    longQuestions.insert(longQuestions.end(), later.longQuestions.begin(),
                         later.longQuestions.end());
    lengthCodes.insert(lengthCodes.end(), later.lengthCodes.begin(), later.lengthCodes.end());
    marked.insert(marked.end(), later.marked.begin(), later.marked.end());
}

void ScoreIndex::clear() {
    main_ = Shard();
    subjects_.clear();
    wordBits_.clear();
}

bool ScoreIndex::isOf(const RecordList& data) const {
    return data.generation() == generation_;
}

void ScoreIndex::sync(const RecordList& data) {
    usesBeforeTurn_ = bitsUses_;
    if (data.generation() != generation_ || data.size() < indexedCount()) {
        clear();
        generation_ = data.generation();
    }
    addRecords(data.span(), nullptr);
}

ScoreIndex ScoreIndex::fromBuilt(Shard built, std::uint64_t generation) {
    ScoreIndex index;
    index.main_ = std::move(built);
    index.generation_ = generation;
    if (index.indexedCount() >= kTwoHalvesFrom)
        index.readyForTurns();
    return index;
}

bool ScoreIndex::build(RecordSpan lines, std::uint64_t generation, BuildProgress& progress) {
    clear();
    generation_ = generation;
    addRecords(lines, &progress);
    return progress.goOn();
}

void ScoreIndex::addRecords(RecordSpan data, BuildProgress* progress) {
    // The second half's shard is joined onto the first's, its records after them.
    const std::size_t before = indexedCount();
    Shard second;
    if (inTwoHalves(indexedCount(), data.size(),
                    [&](std::size_t from, std::size_t to, std::size_t half) {
                        Shard& shard = half == 0 ? main_ : second;
                        indexRange(shard, data, from, to, progress);
                        // The second half's words join the first's by their
                        // bytes: its slots are of no more use, and large.
                        if (half == 1)
                            shard.wordSlots.clear();
                        shard.settle();
                    }))
        main_.append(second, data, progress);
    second = Shard();
    if (progress && !progress->goOn())
        return;
    if (data.size() - before >= kTwoHalvesFrom)
        readyForTurns();
#if defined(__GLIBC__)
    // Building leaves tens of megabytes of freed buffers in the heap, which the
    // allocator would keep as the process's own: they go back to the system.
    if (data.size() - before >= kTwoHalvesFrom)
        malloc_trim(0);
#endif
}

std::span<const std::uint32_t> ScoreIndex::postings(const RecordList& data,
                                                    std::string_view token) const {
    const std::uint32_t id = main_.findWord(token, data.span());
    if (id == TokenSlots::kMissing)
        return {};
    return main_.list(id);
}

void ScoreIndex::readyForTurns() {
    main_.wordSlots.fit(main_.wordCount());
    prepareCommonWords();
    // Room for the learning of many turns, so that none of them copies the lengths.
    const std::size_t room = indexedCount() + indexedCount() / 16;
    main_.lengthCodes.reserve(room);
}

void ScoreIndex::prepareCommonWords() {
    // The commonest words' tables, so that no turn waits for one; as many as a
    // few input words' worth of memory, the longest lists first.
    constexpr std::size_t kPrepared = 64;
    std::vector<std::pair<std::size_t, std::uint32_t>> common;
    for (std::uint32_t id = 0; id < main_.wordCount(); ++id)
        if (const std::size_t size = main_.list(id).size();
            size >= 1024 && size * 64 >= indexedCount())
            common.emplace_back(size, id);
    std::sort(common.begin(), common.end(), std::greater<>());
    if (common.size() > kPrepared)
        common.resize(kPrepared);
    for (const auto& [size, id] : common)
        bitsForWord(id);
}

const std::vector<std::uint64_t>* ScoreIndex::bitsFor(const RecordList& data,
                                                      std::string_view token) {
    const std::uint32_t id = main_.findWord(token, data.span());
    return id == TokenSlots::kMissing ? nullptr : bitsForWord(id);
}

const std::vector<std::uint64_t>* ScoreIndex::bitsForWord(std::uint32_t id) {
    const std::span<const std::uint32_t> records = main_.list(id);
    const std::size_t count = indexedCount();
    // Worth its n/8 bytes only when the word is in at least one record of 64.
    if (records.size() < 1024 || records.size() * 64 < count)
        return nullptr;
    // Many common words come and go over a run: the one unused longest makes room.
    constexpr std::size_t kKeptTables = 128;
    // Tables handed out since the last sync (this turn's) stay, however many.
    if (wordBits_.size() >= kKeptTables && wordBits_.find(id) == wordBits_.end()) {
        auto oldest = wordBits_.begin();
        for (auto it = wordBits_.begin(); it != wordBits_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        if (oldest->second.lastUse <= usesBeforeTurn_)
            wordBits_.erase(oldest);
    }
    WordBits& entry = wordBits_[id];
    entry.lastUse = ++bitsUses_;
    if (entry.coveredRecords < count) {
        // With room for many turns' learning, as the lengths have.
        if (entry.bits.capacity() * 64 < count)
            entry.bits.reserve((count + count / 16 + 63) / 64);
        entry.bits.resize((count + 63) / 64, 0);
        // The list is sorted, so the records not yet covered are at its end.
        for (auto it = std::lower_bound(records.begin(), records.end(),
                                        static_cast<std::uint32_t>(entry.coveredRecords));
             it != records.end(); ++it)
            entry.bits[*it >> 6] |= std::uint64_t{1} << (*it & 63);
        entry.coveredRecords = count;
    }
    return &entry.bits;
}

std::span<const std::uint32_t> ScoreIndex::recordsContaining(const RecordList& data,
                                                             const std::string& subject,
                                                             std::string& scratch) {
    // Subjects change rarely; a run that has seen very many starts the cache afresh.
    if (subjects_.size() >= 64 && subjects_.find(subject) == subjects_.end())
        subjects_.clear();
    SubjectRecords& entry = subjects_[subject];
    const std::size_t count = indexedCount();
    if (entry.coveredCount == count)
        return entry.records;

    const auto check = [&](std::uint32_t record) {
        if (paddedLineContains(data.at(record), subject, scratch))
            entry.records.push_back(record);
    };

    const std::string_view sv(subject);
    if (const std::string_view key = subjectKeyToLookFor(sv); !key.empty()) {
        const std::uint32_t id = main_.subjectKeys.find(key);
        if (id != TokenTable::kMissing) {
            // A record holds the subject where one of its occurrences of the key has
            // the subject's beginning right before it: for a short beginning ("s"),
            // the bytes packed with the occurrence tell without the line.
            const std::size_t prefix = sv.size() - key.size();
            const std::uint64_t wanted = packBefore(sv, prefix);
            const std::uint64_t mask =
                prefix > kPackedBefore ? 0 : (std::uint64_t{1} << (8 * prefix)) - 1;
            const std::vector<std::uint32_t>& candidates = main_.subjectKeyRecords[id];
            const std::vector<std::uint64_t>& before = main_.subjectKeyBefore[id];
            for (auto it = std::lower_bound(candidates.begin(), candidates.end(),
                                            static_cast<std::uint32_t>(entry.coveredCount));
                 it != candidates.end() && *it < count; ++it) {
                const std::uint32_t record = *it;
                if (!entry.records.empty() && entry.records.back() == record)
                    continue;
                if (prefix > kPackedBefore) {
                    check(record);
                    continue;
                }
                const std::uint64_t packed =
                    before[static_cast<std::size_t>(it - candidates.begin())];
                if ((packed >> 56) >= prefix && (packed & mask) == (wanted & mask))
                    entry.records.push_back(record);
            }
        }
    } else {
        for (std::size_t record = entry.coveredCount; record < count; ++record)
            check(static_cast<std::uint32_t>(record));
    }
    entry.coveredCount = count;
    return entry.records;
}

std::span<const std::uint32_t> ScoreIndex::markedRecordsContaining(const RecordList& data,
                                                                   const std::string& subject,
                                                                   std::string& scratch) {
    recordsContaining(data, subject, scratch);
    SubjectRecords& entry = subjects_[subject];
    const std::vector<std::uint32_t>& marked = main_.marked;
    for (; entry.markedChecked < entry.records.size(); ++entry.markedChecked) {
        const std::uint32_t record = entry.records[entry.markedChecked];
        if (std::binary_search(marked.begin(), marked.end(), record))
            entry.markedRecords.push_back(record);
    }
    return entry.markedRecords;
}

} // namespace ilvea
