#pragma once
// memory.txt as the memory box holds it, and back. The box keeps one line break
// per line, so the file's CR LF, LF and lone CR all become one break, and saving
// writes CR LF for each break: a final break only when the text ends with one.

#include <QString>
#include <string>
#include <string_view>

class QTextDocument;

namespace ilvea {

struct MemoryText {
    QString text;
    // A UTF-8 byte-order mark that began the file and is written back in front.
    bool byteOrderMark = false;
};

// UTF-8 (with or without a mark) or UTF-16 with a mark.
MemoryText decodeMemoryFile(std::string_view fileBytes);

// `text` holds '\n' line breaks; the result is UTF-8 with CR LF line breaks.
std::string encodeMemoryFile(const QString& text, bool byteOrderMark);

// A text box's whole text with '\n' between its lines, every other character
// exactly as held (QTextDocument::toPlainText would turn no-break spaces into spaces).
QString boxText(const QTextDocument& document);

} // namespace ilvea
