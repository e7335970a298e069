#include "knowledge/import_pairs.h"

#include <algorithm>
#include <string>
#include <yaml-cpp/yaml.h>

namespace ilvea {

namespace {

std::uint64_t lineOf(const YAML::Node& node) {
    return static_cast<std::uint64_t>(std::max(node.Mark().line, 0) + 1);
}

// A corpus names its categories as a list (or one text); the first is the subject.
std::string firstCategory(const YAML::Node& document) {
    const YAML::Node categories = document["categories"];
    if (!categories)
        return {};
    if (categories.IsScalar())
        return categories.Scalar();
    if (categories.IsSequence() && categories.size() > 0 && categories[0].IsScalar())
        return categories[0].Scalar();
    return {};
}

void readCorpus(const YAML::Node& document, const PairSink& sink) {
    const YAML::Node conversations = document.IsMap() ? document["conversations"] : YAML::Node();
    if (!conversations || !conversations.IsSequence())
        throw ImportFileError(1, "no list of \"conversations\"");
    const std::string subject = firstCategory(document);
    for (const YAML::Node& conversation : conversations) {
        if (!conversation.IsSequence()) {
            sink.skip(lineOf(conversation), "a conversation that is not a list");
            continue;
        }
        // Each statement answers the one before it.
        for (std::size_t i = 0; i + 1 < conversation.size(); ++i) {
            const YAML::Node question = conversation[i];
            const YAML::Node answer = conversation[i + 1];
            if (!question.IsScalar() || !answer.IsScalar()) {
                sink.skip(lineOf(question.IsScalar() ? answer : question),
                          "a statement that is not a text");
                continue;
            }
            sink.pair(ImportedPair{question.Scalar(), answer.Scalar(), subject, lineOf(question)});
        }
        if (conversation.size() == 1)
            sink.skip(lineOf(conversation), "a conversation of one statement");
    }
}

} // namespace

void readYamlCorpusPairs(std::istream& in, const PairSink& sink) {
    try {
        readCorpus(YAML::Load(in), sink);
    } catch (const YAML::Exception& error) {
        throw ImportFileError(static_cast<std::uint64_t>(std::max(error.mark.line, 0) + 1),
                              error.msg);
    }
}

} // namespace ilvea
