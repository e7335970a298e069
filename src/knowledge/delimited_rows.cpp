#include "knowledge/delimited_rows.h"

namespace ilvea {

bool DelimitedRowReader::next(Row& row) {
    row.fields.clear();
    row.line = line_;
    row.unterminated = false;
    std::streambuf& in = *in_.rdbuf();
    if (in.sgetc() == std::char_traits<char>::eof())
        return false;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool fieldQuoted = false; // the field began with a quote
    for (;;) {
        const int got = in.sbumpc();
        if (got == std::char_traits<char>::eof()) {
            row.unterminated = quoted;
            row.fields.push_back(std::move(field));
            return true;
        }
        const char ch = static_cast<char>(got);
        if (quoted) {
            if (ch == '"') {
                if (in.sgetc() == '"') {
                    in.sbumpc();
                    field.push_back('"');
                } else {
                    quoted = false;
                }
            } else {
                if (ch == '\n')
                    ++line_;
                field.push_back(ch);
            }
        } else if (ch == '"' && field.empty() && !fieldQuoted) {
            quoted = fieldQuoted = true;
        } else if (ch == delimiter_) {
            row.fields.push_back(std::move(field));
            field.clear();
            fieldQuoted = false;
        } else if (ch == '\n' || (ch == '\r' && in.sgetc() == '\n')) {
            if (ch == '\r')
                in.sbumpc();
            ++line_;
            row.fields.push_back(std::move(field));
            return true;
        } else {
            field.push_back(ch);
        }
    }
}

std::string delimitedRow(const std::vector<std::string_view>& fields, char delimiter) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row.push_back(delimiter);
        const std::string_view field = fields[i];
        const bool quote =
            field.find_first_of(std::string{'"', '\r', '\n', delimiter}) != std::string_view::npos;
        if (!quote) {
            row.append(field);
            continue;
        }
        row.push_back('"');
        for (const char ch : field) {
            if (ch == '"')
                row.push_back('"');
            row.push_back(ch);
        }
        row.push_back('"');
    }
    row.append("\r\n");
    return row;
}

} // namespace ilvea
