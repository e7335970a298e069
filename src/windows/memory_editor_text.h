#pragma once
// memory.txt as the memory box holds it, and back. The box keeps one line break
// per line, so the file's CR LF, LF and lone CR all become one break, and saving
// writes CR LF for each break: a final break only when the text ends with one.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace ilvea {

struct MemoryText {
    // The text with '\n' breaks: the first `length` characters of `buffer`;
    // the rest of the buffer is room for edits.
    QString buffer;
    qsizetype length = 0;
    // A UTF-8 byte-order mark that began the file and is written back in front.
    bool byteOrderMark = false;

    QStringView text() const { return QStringView(buffer.constData(), length); }
};

// UTF-8 (with or without a mark) or UTF-16 with a mark. Takes the bytes so
// that they are given back as soon as the text no longer needs them.
MemoryText decodeMemoryFile(std::string fileBytes);

// A hash of a file's bytes taken a block at a time, so that a file read in
// blocks hashes as its bytes in one piece do.
class ContentHash {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    // Every block but the last holds exactly kBlock bytes.
    void add(std::string_view block);
    std::size_t value() const { return hash_; }
    static std::size_t of(std::string_view bytes);

private:
    std::size_t hash_ = 0;
};

struct MemoryFile {
    MemoryText text;
    std::size_t size = 0;
    // ContentHash of the bytes read.
    std::size_t hash = 0;
};

// memory.txt decoded as decodeMemoryFile does, read a block at a time: the
// file's bytes are never all held at once. Throws FileError naming the path.
MemoryFile readMemoryFile(const std::filesystem::path& path);

// What a write left in the file.
struct WrittenFile {
    std::size_t size = 0;
    // ContentHash of the bytes written.
    std::size_t hash = 0;
};

// Replaces the file at `path` atomically by `text` (with '\n' line breaks)
// as UTF-8 with CR LF line breaks, the UTF-8 byte-order mark first when asked
// for, and `after` (in file form already) behind it. Written a block at a
// time, never held whole. Throws FileError naming the path; on failure the
// file stays as it was.
WrittenFile writeMemoryFile(const std::filesystem::path& path, QStringView text, bool byteOrderMark,
                            std::string_view after = {});

// The same with the entries at `order`, each followed by CR LF.
WrittenFile writeEntries(const std::filesystem::path& path, const std::vector<QStringView>& entries,
                         const std::vector<std::size_t>& order, bool byteOrderMark);

// A text box's whole text with '\n' between its lines, every other character
// exactly as held (QTextDocument::toPlainText would turn no-break spaces into spaces).
QString boxText(const QTextDocument& document);

} // namespace ilvea
