#include "knowledge/delimited_rows.h"
#include "knowledge/import_pairs.h"
#include "knowledge/text.h"

#include <optional>

namespace ilvea {

namespace {

struct Columns {
    std::size_t question = 0;
    std::size_t answer = 1;
    std::optional<std::size_t> subject = 2;
};

// A first row naming a "question" and an "answer" column is a header; the
// columns are then found by name, in any order, others ignored.
std::optional<Columns> headerColumns(const std::vector<std::string>& fields) {
    std::optional<std::size_t> question, answer, subject;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string name = lowerAscii(trim(fields[i]));
        if (name == "question" && !question)
            question = i;
        else if (name == "answer" && !answer)
            answer = i;
        else if (name == "subject" && !subject)
            subject = i;
    }
    if (!question || !answer)
        return std::nullopt;
    return Columns{*question, *answer, subject};
}

bool blank(const std::vector<std::string>& fields) {
    return fields.size() == 1 && trim(fields[0]).empty();
}

} // namespace

void readDelimitedPairs(std::istream& in, char delimiter, const PairSink& sink) {
    DelimitedRowReader reader(in, delimiter);
    DelimitedRowReader::Row row;
    Columns columns;
    bool first = true;
    while (reader.next(row)) {
        if (first) {
            first = false;
            if (const std::optional<Columns> named = headerColumns(row.fields)) {
                columns = *named;
                continue;
            }
        }
        if (blank(row.fields))
            continue;
        if (row.unterminated) {
            sink.skip(row.line, "a quoted field is not closed");
            continue;
        }
        if (row.fields.size() <= std::max(columns.question, columns.answer)) {
            sink.skip(row.line, "no answer column");
            continue;
        }
        ImportedPair pair;
        pair.line = row.line;
        pair.question = std::move(row.fields[columns.question]);
        pair.answer = std::move(row.fields[columns.answer]);
        if (columns.subject && *columns.subject < row.fields.size())
            pair.subject = std::move(row.fields[*columns.subject]);
        sink.pair(std::move(pair));
    }
}

} // namespace ilvea
