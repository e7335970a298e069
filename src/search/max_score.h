#pragma once
// MaxScore: a record that holds only the input's commonest words, whose points
// together with every bonus it may have stay below the best score so far,
// cannot win. So only the holders of the other (rarer) words need a look, and
// the records a bonus or their length might still carry to the best score:
// the lists a walk follows. Which lists to follow is chosen per stretch of
// records, by what they cost.

#include "search/query.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ilvea {

class QuestionHashes;
class ScoreRule;

// Besides the holders of the words it follows, the records a walk goes through:
// those whose question is near the input's length (the others lose points for
// it), those holding the subject's key (the others miss its bonus) and those
// that may hold "$v".
struct Follow {
    bool near = false;
    bool key = false;
    bool marked = false;
};

// What a walk of a stretch of records goes through: only the holders of the
// words after the `common` most held ones, and the records `follow` asks for,
// when a record outside all of them cannot reach the best score; else every
// record holding a word or a bonus (`everything`).
struct Plan {
    bool everything = true;
    std::size_t common = 0;
    Follow follow;
};

// How many records each list a plan may follow holds, for one query: the
// holders of the words from the w-th most held on (holdersFrom[w]), the records
// near the input's length, those of the subject's key and those marked.
struct ListSizes {
    std::vector<std::size_t> holdersFrom;
    std::size_t near = 0;
    std::size_t key = 0;
    std::size_t marked = 0;
    std::size_t records = 0;

    // `byRecords`: the input's words, those held by the most records first.
    ListSizes(const ScoreRule& rule, const QuestionHashes& hashes,
              const std::vector<WordPoints>& byRecords);
};

// The most the bonuses give a record outside the lists `follow` goes through.
std::int32_t mostBonusOutside(const ScoreRule& rule, const Follow& follow);

// The cheapest plan that still finds every record reaching `best`.
Plan cheapestPlan(const ScoreRule& rule, const ListSizes& sizes,
                  const std::vector<WordPoints>& byRecords, std::int32_t best);

} // namespace ilvea
