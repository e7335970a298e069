#pragma once
// What the import readers give: question and answer pairs as another program's
// file holds them, before they are made into memory records, and the lines they
// could not take.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ilvea {

struct ImportedPair {
    std::string question;
    std::string answer;
    std::string subject;    // empty: none
    std::uint64_t line = 0; // where the pair starts in its file, from 1
};

// Receives what a reader finds, in file order.
struct PairSink {
    std::function<void(ImportedPair&&)> pair;
    std::function<void(std::uint64_t line, std::string reason)> skip;
};

enum class ImportFormat { Csv, Tsv, Transcript, Yaml, Aiml, JsonLines };

// "csv", "tsv", "txt", "yaml", "aiml", "jsonl" and their usual other spellings.
std::optional<ImportFormat> importFormatNamed(std::string_view name);
// The format a file's extension tells; nothing for an unknown one.
std::optional<ImportFormat> importFormatOfFile(const std::filesystem::path& file);

// A file that cannot be read as its format at all (broken XML or YAML).
class ImportFileError : public std::runtime_error {
public:
    ImportFileError(std::uint64_t line, const std::string& what)
        : std::runtime_error(what), line_(line) {}
    std::uint64_t line() const { return line_; }

private:
    std::uint64_t line_;
};

// Whether the reader must see the whole file before giving any pair, so that a
// broken file gives none. The other formats stream, a bad line skipped alone.
bool readsWholeFile(ImportFormat format);

// Reads `in` to its end. Throws ImportFileError.
void readPairs(ImportFormat format, std::istream& in, const PairSink& sink);

// One reader each.
void readDelimitedPairs(std::istream& in, char delimiter, const PairSink& sink);
void readTranscriptPairs(std::istream& in, const PairSink& sink);
void readYamlCorpusPairs(std::istream& in, const PairSink& sink);
void readAimlPairs(std::istream& in, const PairSink& sink);
void readJsonLinesPairs(std::istream& in, const PairSink& sink);

} // namespace ilvea
