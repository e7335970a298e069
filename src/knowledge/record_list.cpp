#include "knowledge/record_list.h"

#include <cstring>
#include <utility>

namespace ilvea {

RecordList RecordList::ofBytes(TextBuffer&& bytes, std::vector<std::uint64_t>&& offsets,
                               std::uint64_t bytesBesideLines) {
    RecordList list;
    list.bytes_ = std::move(bytes);
    list.offsets_ = std::move(offsets);
    list.bytesBesideLines_ = bytesBesideLines;
    return list;
}

void RecordList::append(std::string_view line) {
    if (!line.empty() && (std::memchr(line.data(), '\r', line.size()) ||
                          std::memchr(line.data(), '\n', line.size())))
        holdsLineBreaks_ = true;
    if (bytes_.size() + line.size() > bytes_.capacity() || offsets_.size() == offsets_.capacity())
        releaseStorage(true);
    bytes_.append(line);
    offsets_.push_back(bytes_.size());
}

// Replacing the content always goes through assigning a fresh list, so that the
// list counts as new (not as grown) for whatever keeps track of it.
void RecordList::clear() {
    *this = RecordList();
}

void RecordList::reserve(std::size_t lines, std::size_t bytes) {
    if (lines + 1 > offsets_.capacity() || bytes > bytes_.capacity())
        releaseStorage(true);
    offsets_.reserve(lines + 1);
    bytes_.reserve(bytes);
}

void RecordList::reserveMore(std::size_t lines, std::size_t bytes) {
    if (offsets_.capacity() - offsets_.size() < lines || bytes_.capacity() - bytes_.size() < bytes)
        reserve(size() + lines + lines / 2, bytes_.size() + bytes + bytes / 2);
}

std::vector<std::string> RecordList::toVector() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        lines.emplace_back(at(i));
    return lines;
}

} // namespace ilvea
