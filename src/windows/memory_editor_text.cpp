#include "windows/memory_editor_text.h"

#include "knowledge/memory_file_codec.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ilvea {

MemoryText decodeMemoryFile(std::string_view fileBytes) {
    // Only a UTF-8 mark is written back; text read as UTF-16 is saved as UTF-8 alone.
    const memory_file::Mark mark = memory_file::markOf(fileBytes);
    std::string decoded;
    const std::string text =
        memory_file::withLfBreaks(memory_file::textOf(fileBytes, mark, decoded));
    return {QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
            mark == memory_file::Mark::utf8};
}

std::string encodeMemoryFile(const QString& text, bool byteOrderMark) {
    const QByteArray utf8 = text.toUtf8();
    return memory_file::fileFormOfText(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), byteOrderMark);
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
