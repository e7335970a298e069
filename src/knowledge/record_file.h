#pragma once
// The file a RecordList is read from and saved to, and what the program knows
// of it: the form its lines take there, and the file as this program last read
// or wrote it, so that a save adds only what was learnt and keeps what another
// writer put there.
// File form: UTF-8; CR LF, LF and lone CR end a line; a final line break adds no
// entry; a UTF-8 byte-order mark is remembered and written back, a UTF-16 one is
// decoded; every entry is written followed by CR LF, or by LF in a file read
// whose every line ended with an LF alone; nothing is trimmed.

#include "knowledge/file_io.h"
#include "knowledge/record_list.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ilvea {

class RecordFile {
public:
    // How a save leaves the file.
    enum class Durability {
        Flushed, // on disk when the save returns, with every earlier deferred append
        Deferred // flushed within a few seconds (a learnt line after each turn)
    };
    enum class SaveOutcome {
        Written, // the file holds exactly the lines saved
        Merged   // another writer had changed the file: it holds their lines and
                 // the learnt ones, and the lines should be read again
    };

    // Replaces `lines` with those of the file at `path`, and remembers the file.
    // The lines are the file as it was read: no later change of the file reaches
    // them. A file that changes while it is read is read again, a few times;
    // when it keeps changing, the last read is kept as of a file another writer
    // changed, so that the next save merges. Throws FileError naming the path
    // when it cannot be read; `lines` stay then.
    void load(const std::filesystem::path& path, RecordList& lines);
    // The lines of a file that is only read, never saved.
    static RecordList read(const std::filesystem::path& path);
    // Replaces `lines` with the lines of `fileBytes`; no file is remembered.
    void parse(std::string_view fileBytes, RecordList& lines);
    // The file form of `lines`.
    std::string serialize(const RecordList& lines) const;

    // Files of at least this many bytes are read in two halves at once, with
    // room for learning behind them; returns the size set before. For tests.
    static std::uint64_t setSmallestSplitFile(std::uint64_t bytes);

    bool hadByteOrderMark() const { return byteOrderMark_; }
    void setByteOrderMark(bool mark) { byteOrderMark_ = mark; }

    // Writes `lines` in the file form to `path`. When the file still holds exactly
    // what was last read from it or written to it, and the lines have only grown
    // since, only the new lines are appended (nothing at all when there are none):
    // the lines already stored are never rewritten. When someone else changed the
    // file since, their content is kept and the learning is added to it: after
    // their lines when they only appended, else every line added since the lines
    // were read (see SaveOutcome::Merged); so too in a file these lines were
    // not read from. A missing file, or one not in the program's form (unless
    // it holds zero bytes and may be UTF-16: that one is only added to), is
    // written whole by an atomic replace: a temporary file beside `path`,
    // flushed, then renamed over it. Throws FileError naming the
    // path and leaves the old content intact on failure.
    SaveOutcome save(const std::filesystem::path& path, const RecordList& lines,
                     Durability durability = Durability::Flushed);

    // Whether the file at `path` still holds exactly what was last read from it
    // or written to it as `lines`, all of them, so that reading it again would
    // give back the very same lines.
    bool isStoredIn(const std::filesystem::path& path, const RecordList& lines) const;

private:
    // What ends each line in the file form.
    std::string_view lineEnd() const { return lfBreaks_ ? std::string_view("\n") : "\r\n"; }
    // The length of serialize(lines) without building it.
    std::uint64_t fileFormSize(const RecordList& lines) const;
    // The file form of the lines from `first` on, without a mark.
    std::string fileFormFrom(const RecordList& lines, std::size_t first) const;
    SaveOutcome mergeWithChangedFile(const std::filesystem::path& path, const RecordList& lines,
                                     bool durable);
    void writeWhole(const std::filesystem::path& path, const RecordList& lines);
    // After the file came to hold another writer's bytes beside all of `lines`.
    SaveOutcome heldWithOthers(const std::filesystem::path& path, const RecordList& lines);

    bool byteOrderMark_ = false;
    // Whether the file form ends lines with an LF alone: read from a file that
    // did so throughout (as files written on Linux do), whose lines are then
    // added to in kind rather than the whole file rewritten with CR LF.
    bool lfBreaks_ = false;
    // Read as they are from a file that may be UTF-16 without a mark (it holds
    // zero bytes): the file is only ever added to, never written whole, so that
    // a wrong guess costs none of its bytes.
    bool bytesKept_ = false;
    // Such a file's last line had no line break: the first learnt line needs one.
    bool breakBeforeLearnt_ = false;
    // How many lines there were when they were read (from a file or from bytes):
    // the lines after them are what the program learnt.
    std::size_t loadedRecords_ = 0;

    // The file last read from or written to, as of one generation of the lines.
    // When `canonical`, its content is exactly the file form of the first
    // `records` lines; otherwise it held the lines as read, in another form.
    struct StoredCopy {
        std::filesystem::path path;
        FileIdentity file;
        std::size_t records = 0;
        std::uint64_t generation = 0;
        bool canonical = true;
        // Appended to without a flush to disk yet.
        bool unsynced = false;
    };
    std::optional<StoredCopy> stored_;
};

} // namespace ilvea
