#include "engine/score_index.h"

#include "knowledge/record_list.h"

#include <string_view>

namespace ilvea {

namespace {

// Only a token whose ends are above code 32 can equal a trimmed input word;
// the others could never match and are left out of the index.
bool canMatchAWord(std::string_view token) {
    return !token.empty() && static_cast<unsigned char>(token.front()) > 32 &&
           static_cast<unsigned char>(token.back()) > 32;
}

} // namespace

void ScoreIndex::clear() {
    questionLength_.clear();
    marked_.clear();
    tokenIds_.clear();
    postings_.clear();
    subjects_.clear();
    points.clear();
    epochOf.clear();
    epoch = 0;
}

void ScoreIndex::sync(const RecordList& data) {
    if (data.generation() != generation_ || data.size() < questionLength_.size()) {
        clear();
        generation_ = data.generation();
        questionLength_.reserve(data.size());
    }
    for (std::size_t record = questionLength_.size(); record < data.size(); ++record)
        indexRecord(static_cast<std::uint32_t>(record), data.at(record));
    if (points.size() < data.size()) {
        points.resize(data.size(), 0);
        epochOf.resize(data.size(), 0);
    }
}

void ScoreIndex::indexRecord(std::uint32_t record, std::string_view line) {
    padded_.assign(1, ' ');
    padded_.append(line);
    padded_.push_back(' ');
    const std::string_view padded(padded_);

    std::size_t cut = padded.find(" s=");
    if (cut == std::string_view::npos)
        cut = padded.find(" ~ ");
    // The question text keeps the space that begins the marker or separator.
    const std::size_t length = cut == std::string_view::npos ? 0 : cut + 1;
    questionLength_.push_back(static_cast<std::uint32_t>(length));

    const std::string_view question = padded.substr(0, length);
    std::size_t start = 0;
    while (start < question.size()) {
        std::size_t space = question.find(' ', start);
        if (space == std::string_view::npos)
            space = question.size();
        const std::string_view token = question.substr(start, space - start);
        if (canMatchAWord(token)) {
            std::vector<std::uint32_t>& list = postings_[tokenId(token)];
            if (list.empty() || list.back() != record)
                list.push_back(record);
        }
        start = space + 1;
    }

    if (line.find("$v") != std::string_view::npos)
        marked_.push_back(record);
}

std::uint32_t ScoreIndex::tokenId(std::string_view token) {
    const auto [it, inserted] =
        tokenIds_.try_emplace(std::string(token), static_cast<std::uint32_t>(postings_.size()));
    if (inserted)
        postings_.emplace_back();
    return it->second;
}

const std::vector<std::uint32_t>* ScoreIndex::postings(std::string_view token) const {
    const auto it = tokenIds_.find(std::string(token));
    return it == tokenIds_.end() ? nullptr : &postings_[it->second];
}

const std::vector<std::uint32_t>& ScoreIndex::recordsContaining(const RecordList& data,
                                                                const std::string& subject) {
    // Subjects change rarely; a run that has seen very many starts the cache afresh.
    if (subjects_.size() >= 64 && subjects_.find(subject) == subjects_.end())
        subjects_.clear();
    SubjectRecords& entry = subjects_[subject];
    // A subject with a space at an end could match the padding around a record.
    const bool touchesPadding =
        !subject.empty() && (subject.front() == ' ' || subject.back() == ' ');
    const std::size_t count = questionLength_.size();
    for (std::size_t record = entry.coveredCount; record < count; ++record) {
        const std::string_view line = data.at(record);
        bool found;
        if (touchesPadding) {
            padded_.assign(1, ' ');
            padded_.append(line);
            padded_.push_back(' ');
            found = padded_.find(subject) != std::string::npos;
        } else {
            found = line.find(subject) != std::string_view::npos;
        }
        if (found)
            entry.records.push_back(static_cast<std::uint32_t>(record));
    }
    entry.coveredCount = count;
    return entry.records;
}

} // namespace ilvea
