#pragma once
// Rows of comma- or tab-separated values as RFC 4180 writes them: a field in
// double quotes may hold the separator, line breaks and "" for one quote; CR LF
// or LF ends a row.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea {

class DelimitedRowReader {
public:
    DelimitedRowReader(std::istream& in, char delimiter) : in_(in), delimiter_(delimiter) {}

    struct Row {
        std::vector<std::string> fields;
        std::uint64_t line = 0;    // where the row starts, from 1
        bool unterminated = false; // a quoted field ran to the end of the input
    };
    // False at the end of the input.
    bool next(Row& row);

private:
    std::istream& in_;
    char delimiter_;
    std::uint64_t line_ = 1;
};

// One row in that form, ended by CR LF. A field is quoted only when it must be.
std::string delimitedRow(const std::vector<std::string_view>& fields, char delimiter);

} // namespace ilvea
