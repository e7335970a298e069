#pragma once
// A record list with the file it is read from and saved to, kept together as
// the program keeps DATA and memory.txt.

#include "knowledge/record_file.h"
#include "knowledge/record_list.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ilvea::test {

struct FiledList {
    RecordList lines;
    RecordFile file;

    void load(const std::filesystem::path& path) { file.load(path, lines); }
    RecordFile::SaveOutcome
    save(const std::filesystem::path& path,
         RecordFile::Durability durability = RecordFile::Durability::Flushed) {
        return file.save(path, lines, durability);
    }
    bool isStoredIn(const std::filesystem::path& path) const {
        return file.isStoredIn(path, lines);
    }
    void parse(std::string_view bytes) { file.parse(bytes, lines); }
    std::string serialize() const { return file.serialize(lines); }
    void append(std::string_view line) { lines.append(line); }
    std::vector<std::string> toVector() const { return lines.toVector(); }
};

} // namespace ilvea::test
