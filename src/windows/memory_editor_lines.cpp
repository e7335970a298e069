#include "windows/memory_editor_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ilvea {

namespace {

// Room kept behind the text for typing; a large text keeps a sixteenth of its size.
constexpr qsizetype kMinimumRoom = 4096;

// The two rules meet at 65536 characters; a text of 1,600,000 gets room for 100,000 more, so the
// full copy in makeRoom stays rare as the text grows.
qsizetype roomFor(qsizetype size) {
    return std::max(kMinimumRoom, size / 16);
}

} // namespace

// No huge pages are asked for: where memory is fragmented, the first touch of
// each waits for the kernel to compact memory, and opening a million lines took
// up to three times as long with them.
QString textBuffer(qsizetype characters) {
    return QString(characters, Qt::Uninitialized);
}

LineStore::LineStore() {
    clear();
}

// `length` must not exceed the buffer's size; all that lies behind it becomes the gap.
void LineStore::assign(QString buffer, qsizetype length) {
    buffer_ = std::move(buffer);
    size_ = length;
    gapStart_ = length;
    findLineStarts();
}

void LineStore::assign(QStringView text) {
    QString buffer = textBuffer(text.size() + roomFor(text.size()));
    std::copy(text.begin(), text.end(), buffer.data());
    assign(std::move(buffer), text.size());
}

void LineStore::clear() {
    buffer_ = QString();
    size_ = 0;
    gapStart_ = 0;
    starts_ = {0};
    // Assigning {0} keeps the vector's capacity, which after a long text would stay large.
    starts_.shrink_to_fit();
}

void LineStore::findLineStarts() {
    starts_.clear();
    starts_.push_back(0);
    // Before the gap, then after it: the text is in at most two pieces.
    const QChar* const data = buffer_.constData();
    // `shift` turns a buffer index into a text position: behind a gap of 10, a break at index 17
    // is character 7, so the next line starts at 8. The gap itself is skipped because old
    // characters may remain in it.
    const auto scan = [&](qsizetype from, qsizetype to, qsizetype shift) {
        const char16_t* const begin = reinterpret_cast<const char16_t*>(data);
        for (qsizetype i = from; i < to; ++i)
            if (begin[i] == u'\n')
                starts_.push_back(i - shift + 1);
    };
    scan(0, gapStart_, 0);
    scan(gapStart_ + gapSize(), buffer_.size(), gapSize());
}

qsizetype LineStore::lineLength(qsizetype line) const {
    const std::size_t next = static_cast<std::size_t>(line) + 1;
    const qsizetype end = next < starts_.size() ? starts_[next] - 1 : size_;
    return end - lineStart(line);
}

// Binary search for the first start beyond the position; the line before it holds it. A break
// belongs to the line it ends.
qsizetype LineStore::lineOf(qsizetype position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<qsizetype>(after - starts_.begin()) - 1;
}

QString LineStore::line(qsizetype line) const {
    return text(lineStart(line), lineLength(line));
}

qsizetype LineStore::longestLine() const {
    qsizetype longest = 0;
    qsizetype longestLength = -1;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        const qsizetype length = lineLength(line);
        // Strictly longer, so the first of equally long lines wins.
        if (length > longestLength) {
            longest = line;
            longestLength = length;
        }
    }
    return longest;
}

QChar LineStore::at(qsizetype position) const {
    return buffer_.at(position < gapStart_ ? position : position + gapSize());
}

// The range must lie within the text, as nothing is clamped here. With the gap at 5, four
// characters from 3 are two from before it and two from behind it.
QString LineStore::text(qsizetype from, qsizetype length) const {
    QString out(length, Qt::Uninitialized);
    const QChar* const data = buffer_.constData();
    QChar* write = out.data();
    const qsizetype end = from + length;
    if (from < gapStart_)
        write = std::copy(data + from, data + std::min(end, gapStart_), write);
    if (end > gapStart_) {
        const qsizetype begin = std::max(from, gapStart_);
        std::copy(data + begin + gapSize(), data + end + gapSize(), write);
    }
    return out;
}

// Costs a move of all the text behind the gap, and the view ends with the next change.
QStringView LineStore::contiguous() {
    moveGapTo(size_);
    return QStringView(buffer_.constData(), size_);
}

// Only the characters between the old and new place move, so the text and its line starts stay the
// same. The two ranges can overlap, hence memmove.
void LineStore::moveGapTo(qsizetype position) {
    if (position == gapStart_)
        return;
    QChar* const data = buffer_.data();
    const qsizetype gap = gapSize();
    if (position < gapStart_)
        std::memmove(data + position + gap, data + position,
                     static_cast<std::size_t>(gapStart_ - position) * sizeof(QChar));
    else
        std::memmove(data + gapStart_, data + gapStart_ + gap,
                     static_cast<std::size_t>(position - gapStart_) * sizeof(QChar));
    gapStart_ = position;
}

void LineStore::makeRoom(qsizetype characters) {
    if (gapSize() >= characters)
        return;
    const qsizetype after = size_ - gapStart_;
    QString grown = textBuffer(size_ + characters + roomFor(size_ + characters));
    const QChar* const from = buffer_.constData();
    QChar* const to = grown.data();
    std::copy(from, from + gapStart_, to);
    // The second piece goes to the very end of the new buffer, so all the added room joins the gap
    // and gapStart_ stays valid.
    std::copy(from + buffer_.size() - after, from + buffer_.size(), to + grown.size() - after);
    buffer_ = std::move(grown);
}

// `with` must not point into this store's own buffer, whose characters may move or be freed before
// they are copied.
void LineStore::replace(qsizetype from, qsizetype length, QStringView with) {
    moveGapTo(from);
    // The removed characters join the gap, the new ones fill its start.
    size_ -= length;
    // Comes after size_ has shrunk, so that the removed characters count as room.
    makeRoom(with.size());
    std::copy(with.begin(), with.end(), buffer_.data() + gapStart_);
    gapStart_ += with.size();
    size_ += with.size();

    // Line starts: those inside the removed text go, those after it move by
    // the difference, and each new break adds one.
    const auto first = std::upper_bound(starts_.begin(), starts_.end(), from);
    // A start at `from` stays, since its break lies before the edit; one at from + length goes,
    // since its break was removed. In "ab\ncd\nef" with starts 0, 3, 6, putting two breaks for the
    // one at 2 drops 3, moves 6 to 7 and adds 3 and 4.
    const auto last = std::upper_bound(first, starts_.end(), from + length);
    const qsizetype shift = with.size() - length;
    if (shift != 0)
        for (auto start = last; start != starts_.end(); ++start)
            *start += shift;
    std::vector<qsizetype> added;
    for (qsizetype i = 0; i < with.size(); ++i)
        if (with[i] == QLatin1Char('\n'))
            added.push_back(from + i + 1);
    const auto kept = starts_.erase(first, last);
    // Inserted in one go, so the later starts move once and not for each new line; the list stays
    // sorted.
    starts_.insert(kept, added.begin(), added.end());
}

} // namespace ilvea
