#pragma once
// memory.txt as the memory box holds it, and back. The box keeps one line break
// per line, so the file's CR LF, LF and lone CR all become one break, and saving
// writes CR LF for each break: a final break only when the text ends with one.

#include <QString>
#include <QStringView>
#include <string>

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

// `text` holds '\n' line breaks; the result is UTF-8 with CR LF line breaks.
std::string encodeMemoryFile(QStringView text, bool byteOrderMark);

// A text box's whole text with '\n' between its lines, every other character
// exactly as held (QTextDocument::toPlainText would turn no-break spaces into spaces).
QString boxText(const QTextDocument& document);

} // namespace ilvea
