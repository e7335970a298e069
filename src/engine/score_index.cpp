#include "engine/score_index.h"

#include "knowledge/record_list.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

namespace ilvea {

namespace {

// Below this many new records a second thread costs more than it saves.
constexpr std::size_t kParallelFrom = 100000;

std::size_t find(std::string_view text, std::string_view needle) {
    const void* hit = memmem(text.data(), text.size(), needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
               : std::string_view::npos;
}

// The question text's length, found on the line itself rather than on a padded
// copy: the padded line's first " s=" wins, else its first " ~ ". Both are found
// through their rare bytes '=' and '~'. An occurrence at the start of the padded
// line means the line starts with "s=" or "~ " (or is "~"), one at its end that
// the line ends with " ~".
std::size_t questionLengthOf(std::string_view line) {
    const char* const base = line.data();
    const std::size_t n = line.size();
    for (std::size_t e = 0; e < n; ++e) {
        const void* hit = std::memchr(base + e, '=', n - e);
        if (!hit)
            break;
        e = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (e >= 1 && line[e - 1] == 's' && (e == 1 || line[e - 2] == ' '))
            return e;
    }
    for (std::size_t t = 0; t < n; ++t) {
        const void* hit = std::memchr(base + t, '~', n - t);
        if (!hit)
            break;
        t = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if ((t == 0 || line[t - 1] == ' ') && (t + 1 == n || line[t + 1] == ' '))
            return t == 0 ? 1 : t + 1;
    }
    return 0;
}

bool containsMarker(std::string_view line) {
    const char* const base = line.data();
    const std::size_t n = line.size();
    for (std::size_t i = 0; i + 1 < n;) {
        const void* hit = std::memchr(base + i, '$', n - 1 - i);
        if (!hit)
            return false;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (line[i + 1] == 'v')
            return true;
        ++i;
    }
    return false;
}

// Only a token whose ends are above code 32 can equal a trimmed input word;
// the others could never match and are left out of the index.
bool canMatchAWord(std::string_view token) {
    return !token.empty() && static_cast<unsigned char>(token.front()) > 32 &&
           static_cast<unsigned char>(token.back()) > 32;
}

// The key of a subject ending in ".sbj": from its last "=" to its end. Empty when
// there is no "=" before the ".sbj".
std::string_view subjectKeyOf(std::string_view text, std::size_t sbjEnd) {
    const std::size_t eq = text.substr(0, sbjEnd - 4).rfind('=');
    return eq == std::string_view::npos ? std::string_view() : text.substr(eq, sbjEnd - eq);
}

void addToList(TokenTable& table, std::vector<std::vector<std::uint32_t>>& lists,
               std::string_view key, std::uint32_t record) {
    const std::uint32_t id = table.intern(key);
    if (id == lists.size())
        lists.emplace_back();
    if (lists[id].empty() || lists[id].back() != record)
        lists[id].push_back(record);
}

void indexRange(ScoreIndex::Shard& shard, const RecordList& data, std::size_t first,
                std::size_t end) {
    shard.questionLength.reserve(shard.questionLength.size() + (end - first));
    for (std::size_t record = first; record < end; ++record)
        shard.add(static_cast<std::uint32_t>(record), data.at(record));
}

} // namespace

void ScoreIndex::Shard::add(std::uint32_t record, std::string_view line) {
    const std::size_t length = questionLengthOf(line);
    questionLength.push_back(static_cast<std::uint32_t>(length));

    // The question text is the padded line's first `length` bytes: its words are
    // the line's words before byte length - 1 (the leading pad is a space).
    const std::string_view question = line.substr(0, length == 0 ? 0 : length - 1);
    const auto addToken = [&](std::size_t start, std::size_t end, const TokenHasher& hasher) {
        const std::string_view token = question.substr(start, end - start);
        if (!canMatchAWord(token))
            return;
        const std::uint32_t id = tokens.intern(token, hasher.done());
        if (id == postings.size())
            postings.emplace_back();
        std::vector<std::uint32_t>& list = postings[id];
        if (list.empty() || list.back() != record)
            list.push_back(record);
    };
    TokenHasher hasher;
    std::size_t start = 0;
    for (std::size_t i = 0; i < question.size(); ++i) {
        if (question[i] != ' ') {
            hasher.add(question[i]);
            continue;
        }
        addToken(start, i, hasher);
        hasher = TokenHasher();
        start = i + 1;
    }
    addToken(start, question.size(), hasher);

    if (containsMarker(line))
        marked.push_back(record);

    // Found through their rare last letter: far cheaper than a search for ".sbj".
    const char* const base = line.data();
    for (std::size_t at = 0; at < line.size(); ++at) {
        const void* hit = std::memchr(base + at, 'j', line.size() - at);
        if (!hit)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (at < 3 || line.substr(at - 3, 4) != ".sbj")
            continue;
        const std::string_view key = subjectKeyOf(line, at + 1);
        if (!key.empty())
            addToList(subjectKeys, subjectKeyRecords, key, record);
    }
}

void ScoreIndex::Shard::append(const Shard& later) {
    for (std::uint32_t id = 0; id < later.tokens.size(); ++id) {
        const std::uint32_t mine = tokens.intern(later.tokens.token(id));
        if (mine == postings.size())
            postings.emplace_back();
        postings[mine].insert(postings[mine].end(), later.postings[id].begin(),
                              later.postings[id].end());
    }
    for (std::uint32_t id = 0; id < later.subjectKeys.size(); ++id) {
        const std::uint32_t mine = subjectKeys.intern(later.subjectKeys.token(id));
        if (mine == subjectKeyRecords.size())
            subjectKeyRecords.emplace_back();
        subjectKeyRecords[mine].insert(subjectKeyRecords[mine].end(),
                                       later.subjectKeyRecords[id].begin(),
                                       later.subjectKeyRecords[id].end());
    }
    questionLength.insert(questionLength.end(), later.questionLength.begin(),
                          later.questionLength.end());
    marked.insert(marked.end(), later.marked.begin(), later.marked.end());
}

void ScoreIndex::clear() {
    main_ = Shard();
    subjects_.clear();
    wordBits_.clear();
}

void ScoreIndex::sync(const RecordList& data) {
    if (data.generation() != generation_ || data.size() < indexedCount()) {
        clear();
        generation_ = data.generation();
    }
    const std::size_t first = indexedCount();
    const std::size_t end = data.size();
    if (end - first < kParallelFrom) {
        indexRange(main_, data, first, end);
        return;
    }
    const std::size_t middle = first + (end - first) / 2;
    Shard second;
    std::thread helper([&] { indexRange(second, data, middle, end); });
    indexRange(main_, data, first, middle);
    helper.join();
    main_.append(second);
}

std::span<const std::uint32_t> ScoreIndex::postings(std::string_view token) const {
    const std::uint32_t id = main_.tokens.find(token);
    if (id == TokenTable::kMissing)
        return {};
    return main_.postings[id];
}

const std::vector<std::uint64_t>* ScoreIndex::bitsFor(std::string_view token) {
    const std::uint32_t id = main_.tokens.find(token);
    if (id == TokenTable::kMissing)
        return nullptr;
    const std::vector<std::uint32_t>& records = main_.postings[id];
    const std::size_t count = indexedCount();
    // Worth its n/8 bytes only when the word is in at least one record of 64.
    if (records.size() < 1024 || records.size() * 64 < count)
        return nullptr;
    if (wordBits_.size() >= 64 && wordBits_.find(id) == wordBits_.end())
        wordBits_.clear();
    WordBits& entry = wordBits_[id];
    if (entry.coveredRecords < count) {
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
                                                             const std::string& subject) {
    // Subjects change rarely; a run that has seen very many starts the cache afresh.
    if (subjects_.size() >= 64 && subjects_.find(subject) == subjects_.end())
        subjects_.clear();
    SubjectRecords& entry = subjects_[subject];
    const std::size_t count = indexedCount();
    if (entry.coveredCount == count)
        return entry.records;

    // A subject with a space at an end could match the padding around a record.
    const bool touchesPadding =
        !subject.empty() && (subject.front() == ' ' || subject.back() == ' ');
    const auto check = [&](std::uint32_t record) {
        const std::string_view line = data.at(record);
        bool found;
        if (touchesPadding) {
            padded_.assign(1, ' ');
            padded_.append(line);
            padded_.push_back(' ');
            found = padded_.find(subject) != std::string::npos;
        } else {
            found = find(line, subject) != std::string_view::npos;
        }
        if (found)
            entry.records.push_back(record);
    };

    const std::string_view sv(subject);
    const bool keyed = sv.size() >= 4 && sv.substr(sv.size() - 4) == ".sbj" && !touchesPadding &&
                       !subjectKeyOf(sv, sv.size()).empty();
    if (keyed) {
        const std::uint32_t id = main_.subjectKeys.find(subjectKeyOf(sv, sv.size()));
        if (id != TokenTable::kMissing) {
            const std::vector<std::uint32_t>& candidates = main_.subjectKeyRecords[id];
            for (auto it = std::lower_bound(candidates.begin(), candidates.end(),
                                            static_cast<std::uint32_t>(entry.coveredCount));
                 it != candidates.end() && *it < count; ++it)
                check(*it);
        }
    } else {
        for (std::size_t record = entry.coveredCount; record < count; ++record)
            check(static_cast<std::uint32_t>(record));
    }
    entry.coveredCount = count;
    return entry.records;
}

std::span<const std::uint32_t> ScoreIndex::markedRecordsContaining(const RecordList& data,
                                                                   const std::string& subject) {
    recordsContaining(data, subject);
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
