#pragma once
#include <array>
#include <string_view>

namespace ilvea {

class RecordList;

// The ten built-in records, in the order they are appended.
const std::array<std::string_view, 10>& seedRecords();

// Appends the ten seed records to `DATA`, whatever it already holds.
void BUILDMAINDATA(RecordList& DATA);

} // namespace ilvea
