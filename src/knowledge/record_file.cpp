#include "knowledge/record_file.h"

#include "knowledge/another_writer.h"
#include "knowledge/deferred_sync.h"
#include "knowledge/file_error.h"
#include "knowledge/fresh_memory.h"
#include "knowledge/memory_file_codec.h"

#include <algorithm>
#include <optional>
#include <string>

namespace ilvea {

namespace {

using memory_file::kUtf8Mark;
// Large enough for few system calls, small enough to stay in the processor's cache.
constexpr std::size_t kChunkBytes = 256 * 1024;

// The file form of a list's lines [from, records), as the bytes a file holds
// where they end at `end`: after the mark (from 0) or the line break before them.
class FileFormOf final : public KnownBytes {
public:
    FileFormOf(const RecordList& lines, std::size_t from, std::size_t records, bool mark,
               std::string_view lineEnd, std::uint64_t end)
        : lines_(lines), records_(records), lineEnd_(lineEnd),
          pending_(from > 0              ? lineEnd
                   : mark && records > 0 ? kUtf8Mark
                                         : std::string_view()),
          next_(from) {
        std::uint64_t size = pending_.size();
        for (std::size_t i = from; i < records; ++i)
            size += lines.at(i).size() + lineEnd.size();
        size_ = std::min(size, end);
        offset_ = end - size_;
    }

    std::uint64_t offset() const override { return offset_; }
    std::uint64_t size() const override { return size_; }

    bool take(std::string_view block) override {
        while (same_ && !block.empty()) {
            if (at_ == pending_.size()) {
                if (next_ == records_) {
                    same_ = false; // longer than the known lines
                    break;
                }
                pending_.clear();
                at_ = 0;
                while (next_ < records_ && pending_.size() < kChunkBytes)
                    pending_.append(lines_.at(next_++)).append(lineEnd_);
            }
            const std::size_t length = std::min(block.size(), pending_.size() - at_);
            same_ = block.substr(0, length) == std::string_view(pending_).substr(at_, length);
            at_ += length;
            block.remove_prefix(length);
        }
        return same_;
    }

    bool same() const override { return same_ && at_ == pending_.size() && next_ == records_; }

private:
    const RecordList& lines_;
    std::size_t records_;
    std::string_view lineEnd_;
    std::string pending_;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
    std::size_t at_ = 0;
    std::size_t next_;
    bool same_ = true;
};

} // namespace

std::string RecordFile::serialize(const RecordList& lines) const {
    std::string out;
    if (lines.empty())
        return out;
    out.reserve(fileFormSize(lines));
    populateLargeBuffer(out.data(), out.capacity());
    if (byteOrderMark_)
        out.append(kUtf8Mark);
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.append(lines.at(i)).append(lineEnd());
    return out;
}

std::uint64_t RecordFile::fileFormSize(const RecordList& lines) const {
    if (lines.empty())
        return 0;
    return (byteOrderMark_ ? kUtf8Mark.size() : 0) + lines.lineBytes() +
           lines.size() * lineEnd().size();
}

std::string RecordFile::fileFormFrom(const RecordList& lines, std::size_t first) const {
    std::string out;
    for (std::size_t i = first; i < lines.size(); ++i)
        out.append(lines.at(i)).append(lineEnd());
    return out;
}

RecordFile::SaveOutcome RecordFile::mergeWithChangedFile(const std::filesystem::path& path,
                                                         const RecordList& lines, bool durable) {
    // Where the lines learnt and saved since the lines were read are still at
    // their place (another writer appended, or changed only what was read),
    // only the lines learnt since the last save are missing. Otherwise the file
    // was replaced (a backup, an editor): it lacks everything learnt since the
    // lines were read. Comparing only those saved lines keeps a merge from
    // reading a large memory whole.
    std::optional<FileFormOf> known;
    if (stored_ && stored_->path == path && stored_->generation == lines.generation() &&
        stored_->canonical && loadedRecords_ <= stored_->records)
        known.emplace(lines, loadedRecords_, stored_->records, byteOrderMark_, lineEnd(),
                      stored_->file.size);
    const std::optional<FileNow> now = fileNowAgainst(path, known ? &*known : nullptr);
    if (!now)
        throw FileError(path, "Cannot write file (it kept changing while it was saved)");
    const std::size_t first =
        known && now->onlyAddedTo ? stored_->records : std::min(loadedRecords_, lines.size());
    const memory_file::Mark mark = memory_file::markOf(now->head);
    if (memory_file::isUtf16(mark)) {
        // Their text cannot take UTF-8 lines at its end: written whole, as UTF-8.
        RecordList merged;
        RecordFile mergedFile;
        mergedFile.parse(readFileBytes(path), merged);
        for (std::size_t i = first; i < lines.size(); ++i)
            merged.append(lines.at(i));
        mergedFile.writeWhole(path, merged);
    } else {
        std::string added;
        // A last line without its line break must not be glued to the first learnt one.
        if (now->file.size > memory_file::markSize(mark) && now->last != '\n' && now->last != '\r')
            added.append(lineEnd());
        added.append(fileFormFrom(lines, first));
        // A deferred flush also takes what the other writer left unflushed, which
        // may be far more than the learning: it is not waited for.
        if (!appendToUnchangedFile(path, now->file, added, durable))
            throw FileError(path, "Cannot write file (it kept changing while it was saved)");
        if (!durable)
            syncSoon(path);
    }
    return heldWithOthers(path, lines);
}

RecordFile::SaveOutcome RecordFile::heldWithOthers(const std::filesystem::path& path,
                                                   const RecordList& lines) {
    // The lines no longer describe the file and should be read again. Until they
    // are, a later save adds only what is learnt from now on, to whatever the file holds.
    stored_ = StoredCopy{path, FileIdentity{}, lines.size(), lines.generation(), false};
    loadedRecords_ = lines.size();
    breakBeforeLearnt_ = false;
    return SaveOutcome::Merged;
}

void RecordFile::writeWhole(const std::filesystem::path& path, const RecordList& lines) {
    // The file form goes out in chunks, so a large memory is never held twice.
    AtomicFileWriter file(path);
    std::string chunk;
    chunk.reserve(kChunkBytes + 4096);
    if (byteOrderMark_ && !lines.empty())
        chunk.append(kUtf8Mark);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        chunk.append(lines.at(i)).append(lineEnd());
        if (chunk.size() >= kChunkBytes) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    const FileIdentity written = file.commit();
    stored_ = StoredCopy{path, written, lines.size(), lines.generation(), true};
}

RecordFile::SaveOutcome RecordFile::save(const std::filesystem::path& path, const RecordList& lines,
                                         Durability durability) {
    const bool durable = durability == Durability::Flushed;
    if (stored_ && stored_->generation == lines.generation() && stored_->path == path &&
        stored_->records <= lines.size()) {
        // A memory mostly grows by learnt lines: appending those is far cheaper than
        // rewriting (and flushing to disk) millions of lines that are already there.
        // The append itself checks that the file is unchanged, so a turn's save costs
        // no extra look at the file. With no lines stored yet, the mark may still
        // have to come first.
        if ((stored_->canonical || bytesKept_) && stored_->records > 0) {
            std::string added = fileFormFrom(lines, stored_->records);
            if (breakBeforeLearnt_ && !added.empty())
                added.insert(0, lineEnd());
            bool othersWrote = false;
            if (const std::optional<FileIdentity> after =
                    appendToUnchangedFile(path, stored_->file, added, durable, &othersWrote)) {
                if (othersWrote) {
                    // Their bytes and the learnt lines are both there now.
                    if (!durable)
                        syncSoon(path);
                    return heldWithOthers(path, lines);
                }
                breakBeforeLearnt_ = breakBeforeLearnt_ && added.empty();
                stored_->file = *after;
                stored_->records = lines.size();
                if (durable && stored_->unsynced)
                    syncFile(path);
                stored_->unsynced = !durable && (stored_->unsynced || !added.empty());
                if (stored_->unsynced)
                    syncSoon(path);
                return SaveOutcome::Written;
            }
        }
        // Not appended: changed by someone else (their content is kept), or gone.
        const std::optional<FileIdentity> now = identityOfFile(path);
        if (now && (*now != stored_->file || bytesKept_))
            return mergeWithChangedFile(path, lines, durable);
    } else if (identityOfFile(path)) {
        // A file these lines were not read from, or not as they are now: what
        // it holds is kept, and only the learning is added.
        return mergeWithChangedFile(path, lines, durable);
    }
    writeWhole(path, lines);
    return SaveOutcome::Written;
}

bool RecordFile::isStoredIn(const std::filesystem::path& path, const RecordList& lines) const {
    if (!stored_ || stored_->generation != lines.generation() || stored_->path != path ||
        stored_->records != lines.size() || !(stored_->canonical || bytesKept_) ||
        lines.holdsLineBreaks())
        return false;
    const std::optional<FileIdentity> now = identityOfFile(path);
    return now && *now == stored_->file;
}

} // namespace ilvea
