#include "knowledge/import_pairs.h"
#include "knowledge/text.h"

#include <nlohmann/json.hpp>
#include <string>

namespace ilvea {

namespace {

// The text of `key`, nothing when it is missing or not a string.
std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

void readJsonLinesPairs(std::istream& in, const PairSink& sink) {
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (trim(line).empty())
            continue;
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (object.is_discarded()) {
            sink.skip(number, "not valid JSON");
            continue;
        }
        if (!object.is_object()) {
            sink.skip(number, "not a JSON object");
            continue;
        }
        std::optional<std::string> question = textField(object, "question");
        std::optional<std::string> answer = textField(object, "answer");
        if (!question || !answer) {
            sink.skip(number, question ? "no \"answer\" text" : "no \"question\" text");
            continue;
        }
        sink.pair(ImportedPair{std::move(*question), std::move(*answer),
                               textField(object, "subject").value_or(""), number});
    }
}

} // namespace ilvea
