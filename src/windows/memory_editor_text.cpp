#include "windows/memory_editor_text.h"

#include "knowledge/memory_file_codec.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <utility>

namespace ilvea {

namespace {

// Room left behind a loaded text for edits: a sixteenth of it, at least a page.
qsizetype roomBehind(std::size_t size) {
    return std::max<qsizetype>(4096, static_cast<qsizetype>(size / 16));
}

// Turns CR LF and a lone CR into one '\n', in place; returns the new length.
qsizetype withLineFeeds(QChar* text, qsizetype length) {
    const QChar* read = text;
    const QChar* const end = text + length;
    QChar* write = text;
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
        if (read != end && *read == QLatin1Char('\n'))
            ++read;
    }
    return write - text;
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
    memory.buffer =
        QString(static_cast<qsizetype>(text.size()) + roomBehind(text.size()), Qt::Uninitialized);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar* const begin = memory.buffer.data();
    QChar* const end = utf8.appendToBuffer(
        begin, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    memory.length = withLineFeeds(begin, end - begin);
    memory.byteOrderMark = mark == memory_file::Mark::utf8;
    return memory;
}

std::string encodeMemoryFile(QStringView text, bool byteOrderMark) {
    std::string bytes;
    const qsizetype breaks = text.count(QLatin1Char('\n'));
    bytes.reserve(static_cast<std::size_t>(text.size() + breaks) + 3);
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = std::min(text.size(), from + kEncodeChunk);
        // A surrogate pair stays together.
        if (to < text.size() && text[to - 1].isHighSurrogate())
            ++to;
        const QByteArray utf8 = text.sliced(from, to - from).toUtf8();
        bytes += memory_file::fileFormOfText(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
            byteOrderMark && from == 0);
        from = to;
    }
    if (text.isEmpty() && byteOrderMark)
        bytes = memory_file::fileFormOfText({}, true);
    return bytes;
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
