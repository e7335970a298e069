#include "knowledge/import_pairs.h"

#include "knowledge/text.h"

namespace ilvea {

std::optional<ImportFormat> importFormatNamed(std::string_view name) {
    const std::string n = lowerAscii(name);
    if (n == "csv")
        return ImportFormat::Csv;
    if (n == "tsv" || n == "tab")
        return ImportFormat::Tsv;
    if (n == "txt" || n == "text" || n == "transcript")
        return ImportFormat::Transcript;
    if (n == "yaml" || n == "yml")
        return ImportFormat::Yaml;
    if (n == "aiml" || n == "xml")
        return ImportFormat::Aiml;
    if (n == "jsonl" || n == "ndjson" || n == "json")
        return ImportFormat::JsonLines;
    return std::nullopt;
}

std::optional<ImportFormat> importFormatOfFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.empty())
        return std::nullopt;
    return importFormatNamed(std::string_view(extension).substr(1));
}

bool readsWholeFile(ImportFormat format) {
    return format == ImportFormat::Yaml || format == ImportFormat::Aiml;
}

void readPairs(ImportFormat format, std::istream& in, const PairSink& sink) {
    switch (format) {
    case ImportFormat::Csv:
        return readDelimitedPairs(in, ',', sink);
    case ImportFormat::Tsv:
        return readDelimitedPairs(in, '\t', sink);
    case ImportFormat::Transcript:
        return readTranscriptPairs(in, sink);
    case ImportFormat::Yaml:
        return readYamlCorpusPairs(in, sink);
    case ImportFormat::Aiml:
        return readAimlPairs(in, sink);
    case ImportFormat::JsonLines:
        return readJsonLinesPairs(in, sink);
    }
}

} // namespace ilvea
