#include "knowledge/memory_append.h"

#include "knowledge/file_error.h"
#include "knowledge/file_io.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace ilvea {

namespace {

// How the file ends its lines, as far as its first line break tells, and whether
// its last line lacks a break of its own. A file without a break gets CR LF, the
// form a new memory is written in.
struct LineForm {
    std::string_view lineEnd = "\r\n";
    bool lastLineOpen = false;
    bool utf16 = false;
};

LineForm lineFormOf(const std::filesystem::path& path, std::uint64_t size) {
    LineForm form;
    if (size == 0)
        return form;
    ReadableFile file(path);
    std::string head(std::min<std::uint64_t>(size, 1 << 16), '\0');
    head.resize(file.read(head.data(), head.size()));
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        form.utf16 = true;
        return form;
    }
    if (const std::size_t lf = head.find('\n'); lf != std::string::npos)
        form.lineEnd = lf > 0 && head[lf - 1] == '\r' ? "\r\n" : "\n";
    if (size <= head.size()) {
        form.lastLineOpen = head.back() != '\n' && head.back() != '\r';
    } else {
        char last = '\n';
        if (::pread(file.descriptor(), &last, 1, static_cast<off_t>(size - 1)) != 1)
            throw FileError(path, "Cannot read file");
        form.lastLineOpen = last != '\n' && last != '\r';
    }
    return form;
}

} // namespace

void appendRecordsToMemory(const std::filesystem::path& path,
                           const std::vector<std::string>& records) {
    if (records.empty())
        return;
    // Only another program writes meanwhile (this one holds the folder): the
    // bytes are made again for the file as it then is.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::optional<FileIdentity> before = identityOfFile(path);
        if (!before)
            throw FileError(path, "Cannot write file, it is missing");
        const LineForm form = lineFormOf(path, before->size);
        if (form.utf16)
            throw FileError(path, "Cannot add to a memory file in UTF-16; save it from the "
                                  "memory editor first, which writes it in UTF-8");
        std::string bytes;
        if (form.lastLineOpen)
            bytes.append(form.lineEnd);
        for (const std::string& record : records) {
            bytes.append(record);
            bytes.append(form.lineEnd);
        }
        if (appendToUnchangedFile(path, *before, bytes, true))
            return;
    }
    throw FileError(path, "Cannot write file, another program keeps changing it");
}

} // namespace ilvea
