#include "knowledge/record_list.h"

#include "knowledge/data_files.h"
#include "knowledge/utf16.h"

#include <cstring>
#include <utility>

namespace ilvea {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Turns `buffer[from..]` into the lines packed back to back (line breaks dropped),
// filling `offsets` with each line's end. Works in place: the write position never
// passes the read position, so no second copy of a large file is needed.
void packLines(std::string& buffer, std::size_t from, std::vector<std::uint64_t>& offsets) {
    char* const base = buffer.data();
    const char* const end = base + buffer.size();
    const char* read = base + from;
    char* write = base;
    // The next LF is remembered so that lone CRs inside a long line do not rescan it.
    const char* nextLf = nullptr;
    while (read < end) {
        if (nextLf == nullptr || nextLf < read) {
            nextLf = static_cast<const char*>(std::memchr(read, '\n', end - read));
            if (nextLf == nullptr)
                nextLf = end;
        }
        const char* lineEnd = static_cast<const char*>(std::memchr(read, '\r', nextLf - read));
        const char* next;
        if (lineEnd != nullptr) {
            next = (lineEnd + 1 < end && lineEnd[1] == '\n') ? lineEnd + 2 : lineEnd + 1;
        } else {
            lineEnd = nextLf;
            next = nextLf == end ? end : nextLf + 1;
        }
        const std::size_t length = static_cast<std::size_t>(lineEnd - read);
        if (write != read)
            std::memmove(write, read, length);
        write += length;
        offsets.push_back(static_cast<std::uint64_t>(write - base));
        read = next;
    }
    buffer.resize(static_cast<std::size_t>(write - base));
}

struct PackedLines {
    std::string bytes;
    std::vector<std::uint64_t> offsets{0};
    bool byteOrderMark = false;
};

// The file form's content as packed lines: a byte-order mark is noted and dropped
// (UTF-16 is decoded to UTF-8 first), then every line break is removed.
PackedLines packFileContent(std::string content) {
    PackedLines packed;
    std::size_t from = 0;
    if (startsWith(content, kUtf8Mark)) {
        packed.byteOrderMark = true;
        from = kUtf8Mark.size();
    } else if (auto decoded = decodeUtf16WithMark(content)) {
        packed.byteOrderMark = true;
        content = std::move(*decoded);
    }
    packLines(content, from, packed.offsets);
    packed.bytes = std::move(content);
    return packed;
}

} // namespace

void RecordList::append(std::string_view line) {
    bytes_.append(line);
    offsets_.push_back(bytes_.size());
}

void RecordList::clear() {
    bytes_.clear();
    offsets_.assign(1, 0);
    byteOrderMark_ = false;
}

void RecordList::reserve(std::size_t lines, std::size_t bytes) {
    offsets_.reserve(lines + 1);
    bytes_.reserve(bytes);
}

void RecordList::parse(std::string_view fileBytes) {
    PackedLines packed = packFileContent(std::string(fileBytes));
    bytes_ = std::move(packed.bytes);
    offsets_ = std::move(packed.offsets);
    byteOrderMark_ = packed.byteOrderMark;
}

std::string RecordList::serialize() const {
    std::string out;
    if (empty())
        return out;
    out.resize((byteOrderMark_ ? kUtf8Mark.size() : 0) + bytes_.size() + size() * kLineEnd.size());
    char* write = out.data();
    if (byteOrderMark_) {
        std::memcpy(write, kUtf8Mark.data(), kUtf8Mark.size());
        write += kUtf8Mark.size();
    }
    const char* const base = bytes_.data();
    for (std::size_t i = 0; i < size(); ++i) {
        const std::size_t length = offsets_[i + 1] - offsets_[i];
        std::memcpy(write, base + offsets_[i], length);
        write += length;
        write[0] = '\r';
        write[1] = '\n';
        write += 2;
    }
    return out;
}

void RecordList::loadFromFile(const std::filesystem::path& path) {
    // Read completely before touching the content, so a failed read leaves the list as it was.
    PackedLines packed = packFileContent(readFileBytes(path));
    bytes_ = std::move(packed.bytes);
    offsets_ = std::move(packed.offsets);
    byteOrderMark_ = packed.byteOrderMark;
}

void RecordList::saveToFile(const std::filesystem::path& path) const {
    writeFileAtomically(path, serialize());
}

std::vector<std::string> RecordList::toVector() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        lines.emplace_back(at(i));
    return lines;
}

} // namespace ilvea
