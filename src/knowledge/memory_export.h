#pragma once
// memory.txt's records as rows other tools read: CSV, TSV or JSON Lines with the
// columns question, subject, picture, marker and answer.

#include <optional>
#include <string>
#include <string_view>

namespace ilvea {

// A record cut as the conversation reads it.
struct ExportedRecord {
    std::string question; // the question side without its markers
    std::string subject;  // the name between "s=" and ".sbj"; empty: none
    std::string picture;  // the name between "p=" and ".jpg"; empty: none
    std::string marker;   // "$v" when the record gains the marker bonus
    std::string answer;   // what a reply from it answers
};

ExportedRecord exportedRecord(std::string_view line);

enum class ExportFormat { Csv, Tsv, JsonLines };

std::optional<ExportFormat> exportFormatNamed(std::string_view name);

// The first row (a header; empty for JSON Lines), and one record's row.
std::string exportHeader(ExportFormat format);
std::string exportRow(ExportFormat format, const ExportedRecord& record);

} // namespace ilvea
