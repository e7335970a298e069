#include "windows/memory_editor_text.h"

#include "knowledge/utf16.h"

#include <QTextBlock>
#include <QTextDocument>

namespace ilvea {

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
}

MemoryText decodeMemoryFile(std::string_view fileBytes) {
    if (auto decoded = decodeUtf16WithMark(fileBytes))
        return {QString::fromUtf8(decoded->data(), static_cast<qsizetype>(decoded->size())), false};
    const bool mark = fileBytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    if (mark)
        fileBytes.remove_prefix(kUtf8Mark.size());
    return {QString::fromUtf8(fileBytes.data(), static_cast<qsizetype>(fileBytes.size())), mark};
}

std::string encodeMemoryFile(const QString& text, bool byteOrderMark) {
    QString withBreaks = text;
    withBreaks.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray utf8 = withBreaks.toUtf8();
    std::string bytes;
    bytes.reserve((byteOrderMark ? kUtf8Mark.size() : 0) + static_cast<std::size_t>(utf8.size()));
    if (byteOrderMark)
        bytes.append(kUtf8Mark);
    bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return bytes;
}

QString boxText(const QTextDocument& document) {
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}

} // namespace ilvea
