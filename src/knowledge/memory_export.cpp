#include "knowledge/memory_export.h"

#include "knowledge/delimited_rows.h"
#include "knowledge/record_cut.h"
#include "knowledge/text.h"

#include <nlohmann/json.hpp>

namespace ilvea {

namespace {

// The text from the first `start` to the first `end` after it, both included;
// empty when there is no such pair.
std::string_view markerIn(std::string_view side, std::string_view start, std::string_view end) {
    const std::size_t from = side.find(start);
    if (from == std::string_view::npos)
        return {};
    const std::size_t to = side.find(end, from + start.size());
    if (to == std::string_view::npos)
        return {};
    return side.substr(from, to + end.size() - from);
}

std::string nameIn(std::string_view marker, std::size_t startLength, std::size_t endLength) {
    if (marker.empty())
        return {};
    return trim(marker.substr(startLength, marker.size() - startLength - endLength));
}

} // namespace

ExportedRecord exportedRecord(std::string_view line) {
    ExportedRecord record;
    record.marker = contains(line, "$v") ? "$v" : "";
    std::string side = questionSide(line);
    record.answer = answerSide(line);
    if (side.empty())
        return record;
    side.pop_back(); // the "~"
    const std::string_view subject = markerIn(side, "s=", ".sbj");
    const std::string_view picture = markerIn(side, "p=", ".jpg");
    record.subject = nameIn(subject, 2, 4);
    record.picture = nameIn(picture, 2, 4);
    std::string question = side;
    if (!subject.empty())
        question = replaceAll(question, subject, " ");
    if (!picture.empty())
        question = replaceAll(question, picture, " ");
    record.question = trim(question);
    return record;
}

std::optional<ExportFormat> exportFormatNamed(std::string_view name) {
    const std::string n = lowerAscii(name);
    if (n == "csv")
        return ExportFormat::Csv;
    if (n == "tsv" || n == "tab")
        return ExportFormat::Tsv;
    if (n == "jsonl" || n == "ndjson" || n == "json")
        return ExportFormat::JsonLines;
    return std::nullopt;
}

std::string exportHeader(ExportFormat format) {
    if (format == ExportFormat::JsonLines)
        return {};
    return delimitedRow({"question", "subject", "picture", "marker", "answer"},
                        format == ExportFormat::Csv ? ',' : '\t');
}

std::string exportRow(ExportFormat format, const ExportedRecord& record) {
    if (format != ExportFormat::JsonLines)
        return delimitedRow(
            {record.question, record.subject, record.picture, record.marker, record.answer},
            format == ExportFormat::Csv ? ',' : '\t');
    nlohmann::ordered_json row;
    row["question"] = record.question;
    row["subject"] = record.subject;
    row["picture"] = record.picture;
    row["marker"] = record.marker;
    row["answer"] = record.answer;
    // Bytes that are not UTF-8 cannot stand in JSON: they come out as U+FFFD.
    return row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace ilvea
