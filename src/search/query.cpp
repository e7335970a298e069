/*
 * Splits the padded input at its spaces and gathers equal words into one entry whose points grow
 * with each occurrence.
 */
#include "search/query.h"

#include "knowledge/text.h"
#include "search/score_rule.h"

#include <algorithm>
#include <utility>

namespace ilvea {

Query queryOf(std::string_view INPUT, std::string subject) {
    Query query;
    query.subject = std::move(subject);
    query.inputLength = INPUT.size();
    std::size_t start = 0;
    // Text after the last space is not taken, hence the padding. The input "a b a " gives a first,
    // with twice the points of b.
    for (std::size_t i = 0; i < INPUT.size(); ++i) {
        if (INPUT[i] != ' ')
            continue;
        std::string word = trim(INPUT.substr(start, i - start));
        start = i + 1;
        if (word.empty())
            continue;
        auto it = std::find_if(query.words.begin(), query.words.end(),
                               [&](const WordPoints& w) { return w.word == word; });
        if (it == query.words.end())
            query.words.push_back({std::move(word), score_rule::kPointsPerWord});
        else
            it->points += score_rule::kPointsPerWord;
    }
    return query;
}

} // namespace ilvea
