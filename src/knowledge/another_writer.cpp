/*
 * Tells whether a file still holds the bytes known to the program, with nothing but new bytes
 * behind them. It compares the file with a KnownBytes block by block, then collects the head, the
 * last byte and, on request, the added bytes. A file whose identity differs at the end from that
 * at the start gives no result.
 */
#include "knowledge/another_writer.h"

#include "knowledge/memory_file_codec.h"

#include <algorithm>

namespace ilvea {

namespace {

constexpr std::size_t kHeadBytes = memory_file::kMarkSample;

} // namespace

std::optional<FileNow> fileNowAgainst(const std::filesystem::path& path, KnownBytes* known,
                                      bool readAdded) {
    ReadableFile file(path);
    const FileIdentity before = file.identity();
    FileNow now;
    now.file = before;
    const std::uint64_t size = before.size;
    std::string block;
    const auto keepHead = [&now](std::string_view bytes) {
        if (now.head.size() < kHeadBytes)
            now.head.append(bytes.substr(0, kHeadBytes - now.head.size()));
    };

    std::uint64_t done = 0;
    bool same = false;
    // A file too short to hold the known bytes cannot have been only added to, so it is not
    // compared.
    if (known != nullptr && size >= known->offset() + known->size()) {
        // Block by block, so that a large file is never held whole.
        same = true;
        block.resize(KnownBytes::kBlock);
        done = known->offset();
        const std::uint64_t end = done + known->size();
        while (same && done < end) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - done));
            const std::size_t got = file.readAt(block.data(), want, done);
            if (got < want)
                return std::nullopt; // cut short meanwhile
            const std::string_view bytes(block.data(), got);
            if (done == 0)
                keepHead(bytes);
            same = known->take(bytes);
            done += got;
        }
        // take() may accept every block and the whole still differ, so same() has the last word.
        same = same && known->same();
    }
    now.onlyAddedTo = same;

    // done is now the end of the known bytes: with 100 known from offset 0 in a file of 130, 30
    // are read.
    if (same && readAdded && size > done) {
        now.added.resize(static_cast<std::size_t>(size - done));
        if (file.readAt(now.added.data(), now.added.size(), done) < now.added.size())
            return std::nullopt;
        if (known->offset() == 0)
            keepHead(now.added);
    }
    // Needed when the known bytes start past the file's beginning, were not compared, or were too
    // few to fill the head.
    if (now.head.size() < kHeadBytes && size > now.head.size()) {
        now.head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadBytes, size)));
        now.head.resize(file.readAt(now.head.data(), now.head.size(), 0));
    }
    if (size > 0 && file.readAt(&now.last, 1, size - 1) != 1)
        return std::nullopt;
    if (file.identity() != before)
        return std::nullopt;
    return now;
}

} // namespace ilvea
