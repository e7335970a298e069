#pragma once
// The memory box's text: one UTF-16 buffer with a gap where the last edit was,
// so that typing moves no more than the text between two edit places, and the
// start of every line, so that a line is found without walking the text. A
// line break is one '\n' and counts one character, as positions in the box do.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <vector>

namespace ilvea {

// An uninitialised buffer for `characters` of text.
QString textBuffer(qsizetype characters);

class LineStore {
public:
    LineStore();

    // The text is the first `length` characters of `buffer`; the rest of the
    // buffer is room for edits.
    void assign(QString buffer, qsizetype length);
    void assign(QStringView text);
    // Empty, giving the memory back.
    void clear();

    qsizetype size() const { return size_; }
    // At least one: an empty text is one empty line, and a final break starts one.
    qsizetype lineCount() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype lineStart(qsizetype line) const { return starts_[static_cast<std::size_t>(line)]; }
    // Without its line break.
    qsizetype lineLength(qsizetype line) const;
    // The line that holds `position`; a break belongs to the line it ends.
    qsizetype lineOf(qsizetype position) const;
    QString line(qsizetype line) const;
    // The line with the most characters (not necessarily the widest).
    qsizetype longestLine() const;

    QChar at(qsizetype position) const;
    QString text(qsizetype from, qsizetype length) const;
    // The whole text in one piece, valid until the next change.
    QStringView contiguous();

    // Replaces `length` characters at `from` by `with`.
    void replace(qsizetype from, qsizetype length, QStringView with);

private:
    qsizetype gapSize() const { return buffer_.size() - size_; }
    void moveGapTo(qsizetype position);
    void makeRoom(qsizetype characters);
    void findLineStarts();

    QString buffer_;
    qsizetype size_ = 0;
    qsizetype gapStart_ = 0;
    // starts_[0] is 0; every other start is the position after a break.
    std::vector<qsizetype> starts_;
};

} // namespace ilvea
