#include "windows/memory_editor_text.h"

#include "knowledge/file_io.h"
#include "knowledge/memory_file_codec.h"
#include "windows/memory_editor_lines.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <utility>

namespace ilvea {

namespace {

// Room left behind a loaded text for edits: a sixteenth of it, at least a page.
qsizetype roomBehind(std::size_t size) {
    return std::max<qsizetype>(4096, static_cast<qsizetype>(size / 16));
}

// Turns CR LF and a lone CR into one '\n', in place, in text[from, to) that
// follows what was turned before; returns the new end. `afterCr` tells that
// the text before ended with a CR, and is set for the text after.
qsizetype withLineFeeds(QChar* text, qsizetype from, qsizetype to, bool& afterCr) {
    const QChar* read = text + from;
    const QChar* const end = text + to;
    QChar* write = text + from;
    if (read != end) {
        if (afterCr && *read == QLatin1Char('\n'))
            ++read; // the LF of a CR LF cut between two pieces
        afterCr = false;
    }
    while (read != end) {
        const qsizetype cr = QStringView(read, end).indexOf(QLatin1Char('\r'));
        const QChar* const stop = cr < 0 ? end : read + cr;
        if (write != read)
            std::copy(read, stop, write);
        write += stop - read;
        read = stop;
        if (read == end)
            break;
        *write++ = QLatin1Char('\n');
        ++read;
        if (read == end)
            afterCr = true;
        else if (*read == QLatin1Char('\n'))
            ++read;
    }
    return write - text;
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence they do not finish.
std::size_t unfinishedTail(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

QStringDecoder utf8Decoder() {
    // Each piece on its own, a byte-order mark inside the text kept as a character.
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
}

// Characters encoded at a time when saving: the whole UTF-8 form is never
// held beside the file form.
constexpr qsizetype kEncodeChunk = 1 << 16;

} // namespace

MemoryText decodeMemoryFile(std::string fileBytes) {
    // Only a UTF-8 mark is written back; text read as UTF-16 is saved as UTF-8 alone.
    const memory_file::Mark mark = memory_file::markOf(fileBytes);
    std::string decoded;
    const std::string_view text = memory_file::textOf(fileBytes, mark, decoded);
    if (memory_file::isUtf16(mark))
        std::string().swap(fileBytes); // the text is in `decoded`

    // UTF-8 never takes fewer bytes than the UTF-16 it decodes to.
    MemoryText memory;
    memory.buffer = textBuffer(static_cast<qsizetype>(text.size()) + roomBehind(text.size()));
    QStringDecoder utf8 = utf8Decoder();
    QChar* const begin = memory.buffer.data();
    QChar* const end = utf8.appendToBuffer(
        begin, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    bool afterCr = false;
    memory.length = withLineFeeds(begin, 0, end - begin, afterCr);
    memory.byteOrderMark = mark == memory_file::Mark::utf8;
    return memory;
}

void ContentHash::add(std::string_view block) {
    if (block.empty())
        return;
    const std::size_t piece = std::hash<std::string_view>()(block);
    hash_ = (hash_ ^ piece) * 0x100000001B3ull + block.size();
}

std::size_t ContentHash::of(std::string_view bytes) {
    ContentHash hash;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        hash.add(bytes.substr(at, kBlock));
    return hash.value();
}

MemoryFile readMemoryFile(const std::filesystem::path& path) {
    ReadableFile file(path);
    std::string block(ContentHash::kBlock, '\0');
    std::size_t got = file.read(block.data(), block.size());
    const memory_file::Mark mark = memory_file::markOf(std::string_view(block.data(), got));
    MemoryFile read;
    ContentHash hash;
    if (memory_file::isUtf16(mark)) {
        // Rare, and decoded as a whole.
        std::string whole(block.data(), got);
        while (got == block.size()) {
            got = file.read(block.data(), block.size());
            whole.append(block.data(), got);
        }
        read.size = whole.size();
        read.hash = ContentHash::of(whole);
        read.text = decodeMemoryFile(std::move(whole));
        return read;
    }

    const std::size_t expected = std::max(file.sizeHint(), got);
    QString buffer = textBuffer(static_cast<qsizetype>(expected) + roomBehind(expected));
    QStringDecoder utf8 = utf8Decoder();
    // A character cut at the end of a block waits for the rest of it.
    std::string input;
    input.reserve(block.size() + 4);
    std::size_t unfinished = 0;
    qsizetype length = 0;
    bool afterCr = false;
    for (bool first = true;; first = false) {
        const std::string_view piece(block.data(), got);
        hash.add(piece);
        read.size += got;
        const bool last = got < block.size();
        input.erase(0, input.size() - unfinished);
        input.append(first ? piece.substr(memory_file::markSize(mark)) : piece);
        unfinished = last ? 0 : unfinishedTail(input);
        const qsizetype bytes = static_cast<qsizetype>(input.size() - unfinished);
        if (buffer.size() - length < bytes) {
            // The file grew while it was read.
            QString grown = textBuffer(2 * (length + bytes));
            std::copy(buffer.constData(), buffer.constData() + length, grown.data());
            buffer = std::move(grown);
        }
        QChar* const begin = buffer.data();
        QChar* const end = utf8.appendToBuffer(begin + length, QByteArrayView(input.data(), bytes));
        length = withLineFeeds(begin, length, end - begin, afterCr);
        if (last)
            break;
        got = file.read(block.data(), block.size());
    }
    read.hash = hash.value();
    read.text.buffer = std::move(buffer);
    read.text.length = length;
    read.text.byteOrderMark = mark == memory_file::Mark::utf8;
    return read;
}

namespace {

// A file replaced atomically, written a block of ContentHash::kBlock bytes
// at a time and hashed as it goes.
class BlockWriter {
public:
    explicit BlockWriter(const std::filesystem::path& path) : file_(path) {
        block_.reserve(ContentHash::kBlock + 4 * kEncodeChunk);
    }

    void append(std::string_view bytes) {
        block_.append(bytes);
        if (block_.size() >= ContentHash::kBlock)
            writeWholeBlocks();
    }

    // `text` (with '\n' breaks) as UTF-8 with CR LF breaks.
    void appendText(QStringView text) {
        for (qsizetype from = 0; from < text.size();) {
            qsizetype to = std::min(text.size(), from + kEncodeChunk);
            // A surrogate pair stays together.
            if (to < text.size() && text[to - 1].isHighSurrogate())
                ++to;
            const std::size_t used = block_.size();
            block_.resize(used + 3 * static_cast<std::size_t>(to - from));
            char* const end =
                utf8_.appendToBuffer(block_.data() + used, text.sliced(from, to - from));
            block_.resize(static_cast<std::size_t>(end - block_.data()));
            const std::string_view encoded = std::string_view(block_).substr(used);
            if (encoded.find('\n') != std::string_view::npos) {
                const std::string withCrLf = memory_file::fileFormOfText(encoded, false);
                block_.resize(used);
                block_.append(withCrLf);
            }
            if (block_.size() >= ContentHash::kBlock)
                writeWholeBlocks();
            from = to;
        }
    }

    WrittenFile commit() {
        write(block_);
        file_.commit();
        return {size_, hash_.value()};
    }

private:
    void writeWholeBlocks() {
        const std::size_t whole = block_.size() / ContentHash::kBlock * ContentHash::kBlock;
        for (std::size_t at = 0; at < whole; at += ContentHash::kBlock)
            write(std::string_view(block_).substr(at, ContentHash::kBlock));
        block_.erase(0, whole);
    }

    void write(std::string_view bytes) {
        file_.write(bytes);
        hash_.add(bytes);
        size_ += bytes.size();
    }

    AtomicFileWriter file_;
    std::string block_;
    ContentHash hash_;
    std::size_t size_ = 0;
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace

WrittenFile writeMemoryFile(const std::filesystem::path& path, QStringView text, bool byteOrderMark,
                            std::string_view after) {
    BlockWriter file(path);
    if (byteOrderMark)
        file.append(memory_file::kUtf8Mark);
    file.appendText(text);
    file.append(after);
    return file.commit();
}

WrittenFile writeEntries(const std::filesystem::path& path, const std::vector<QStringView>& entries,
                         const std::vector<std::size_t>& order, bool byteOrderMark) {
    BlockWriter file(path);
    if (byteOrderMark)
        file.append(memory_file::kUtf8Mark);
    for (const std::size_t index : order) {
        file.appendText(entries[index]);
        file.append(memory_file::kLineEnd);
    }
    return file.commit();
}

QString boxText(const QTextDocument& document) {
    QString text;
    // characterCount counts each block's break, and one more at the end.
    text.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}

} // namespace ilvea
