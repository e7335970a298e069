#include "knowledge/import_pairs.h"
#include "knowledge/text.h"

#include <string>

namespace ilvea {

void readTranscriptPairs(std::istream& in, const PairSink& sink) {
    std::string line;
    std::uint64_t number = 0;
    // A question waiting for its answer.
    bool open = false;
    ImportedPair pair;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (trim(line).empty()) {
            if (open)
                sink.skip(pair.line, "a question without an answer");
            open = false;
            continue;
        }
        if (!open) {
            pair = ImportedPair{std::move(line), {}, {}, number};
            open = true;
            continue;
        }
        pair.answer = std::move(line);
        sink.pair(std::move(pair));
        open = false;
    }
    if (open)
        sink.skip(pair.line, "a question without an answer");
}

} // namespace ilvea
