#include "engine/turn.h"
#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/replacements.h"
#include "knowledge/seed.h"
#include "search/index_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace ilvea {

namespace {

// Whether to read the file. Anything but a clear "no such file" counts as present,
// so that a file that is there but cannot be reached is reported by the load.
bool present(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() != std::filesystem::file_type::not_found;
}

std::int32_t lastIndexOf(const RecordList& list) {
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (list.size() > limit)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(list.size()) - 1;
}

// NUMOFLINES always describes the DATA that is there, even when a later step fails.
void markLoaded(Conversation& c) {
    c.NUMOFLINES = lastIndexOf(c.DATA);
}

void loadReplacementPairs(Conversation& c) {
    const std::filesystem::path replacements = dataFile(kReplacementsFile);
    if (present(replacements)) {
        c.REPLACEMENTS.loadFromFile(replacements);
        c.REPLACEMENTSA.reserve(c.REPLACEMENTS.size());
        c.REPLACEMENTSB.reserve(c.REPLACEMENTS.size());
        for (std::size_t i = 0; i < c.REPLACEMENTS.size(); ++i) {
            ReplacementPair pair = splitReplacementLine(c.REPLACEMENTS[i]);
            c.REPLACEMENTSA.push_back(std::move(pair.left));
            c.REPLACEMENTSB.push_back(std::move(pair.right));
        }
    }
}

// The index kept beside memory.txt, when it was made from this very memory.txt,
// which `data` was read from in `loading`. One made from another file is
// removed. DATA may also have been read aside, or its index let go: whenever
// there is no index of it yet, a kept one is looked for.
std::optional<KeptIndex> keptIndexOf(const RecordList& data, const std::filesystem::path& memory,
                                     std::chrono::nanoseconds loading) {
    const std::filesystem::path keptIndex = dataFile(kIndexFile);
    std::error_code ignored;
    const std::uint64_t keptBytes = std::filesystem::file_size(keptIndex, ignored);
    if (ignored)
        return std::nullopt; // none kept
    std::optional<IndexStamp> stamp;
    if (data.isStoredIn(memory))
        stamp = stampOf(memory, data.size());
    if (!stamp || !indexFileClaims(keptIndex, *stamp)) {
        std::filesystem::remove(keptIndex, ignored);
        return std::nullopt;
    }
    // Reading it takes about twice as long a byte as the load took through
    // memory.txt: it is checked whole, and the commonest words' tables are made.
    constexpr double kReadingOverLoading = 2.3;
    const double share = static_cast<double>(keptBytes) /
                         static_cast<double>(std::max<std::uint64_t>(1, stamp->memory.size));
    return KeptIndex{keptIndex, *stamp,
                     std::chrono::duration_cast<std::chrono::nanoseconds>(
                         loading * (share * kReadingOverLoading)),
                     loading};
}

} // namespace

void reloadFromDataFiles(Conversation& c) {
    const std::filesystem::path memory = dataFile(kMemoryFile);
    // memory.txt unchanged since DATA was last read from or written to it: reading
    // it again would give the very same lines, so DATA, and the index over it, stay.
    const bool memoryUnchanged = !c.memoryUnread && c.DATA.isStoredIn(memory);
    if (!memoryUnchanged)
        c.DATA = RecordList();
    c.REPLACEMENTS = RecordList();
    c.REPLACEMENTSA = {};
    c.REPLACEMENTSB = {};
    markLoaded(c);

    c.SUBJECTS.clear();

    // An unreadable replacements.txt is reported, but the memory is loaded all the
    // same: otherwise the next save would write an empty memory over the user's.
    std::exception_ptr replacementsError;
    try {
        loadReplacementPairs(c);
    } catch (const std::exception&) {
        replacementsError = std::current_exception();
    }

    c.memoryUnread = false;
    std::chrono::steady_clock::duration loading{};
    if (present(memory)) {
        try {
            if (!memoryUnchanged) {
                const auto started = std::chrono::steady_clock::now();
                c.DATA.loadFromFile(memory);
                loading = std::chrono::steady_clock::now() - started;
                c.memoryLoading = loading;
            }
        } catch (const std::exception&) {
            c.memoryUnread = true;
            throw;
        }
        markLoaded(c);
    } else {
        BUILDMAINDATA(c.DATA);
        markLoaded(c);
        c.DATA.saveToFile(memory);
    }
    // The index is built aside while the first turns scan, or read from the
    // file it was kept in; the greeting gives it a head start.
    const std::optional<KeptIndex> kept =
        c.scoreIndex.isOf(c.DATA) ? std::nullopt : keptIndexOf(c.DATA, memory, c.memoryLoading);
    c.scorePlanner.prepare(c.scoreIndex, c.DATA, kept);
    // Only a load here delays the greeting: after a read aside the window is
    // showing already, and its thread is not held up.
    c.scorePlanner.giveIndexAHeadStart(loading, c.DATA.size());
    if (replacementsError)
        std::rethrow_exception(replacementsError);
}

void adoptMemoryReadAside(Conversation& c, RecordList&& loaded,
                          std::chrono::steady_clock::duration reading) {
    if (c.DATA.empty() && !c.memoryUnread && loaded.isStoredIn(dataFile(kMemoryFile))) {
        c.DATA = std::move(loaded);
        c.memoryLoading = reading;
    }
}

void dropScoreIndex(Conversation& c) {
    c.scorePlanner.dropIndex(c.scoreIndex);
}

void keepScoreIndex(Conversation& c) {
    // Below this many lines a build takes about as long as reading the file would.
    constexpr std::size_t kKeptFrom = 100000;
    const std::filesystem::path memory = dataFile(kMemoryFile);
    if (c.memoryUnread || c.DATA.size() < kKeptFrom || !c.DATA.isStoredIn(memory))
        return;
    // A build nearly done is worth a short wait: the next start then need not
    // build it at all.
    constexpr std::chrono::milliseconds kBuildWorthWaitingFor(1500);
    const ScoreIndex* index =
        c.scorePlanner.finishedIndex(c.scoreIndex, c.DATA, kBuildWorthWaitingFor);
    if (!index)
        return;
    const std::optional<IndexStamp> stamp = stampOf(memory, c.DATA.size());
    if (!stamp)
        return;
    // Never the room memory.txt's next lines need: twice its size stays free.
    constexpr std::uint64_t kLeastFree = 64u << 20;
    writeIndexFile(*index, *stamp, dataFile(kIndexFile),
                   std::max<std::uint64_t>(2 * stamp->memory.size, kLeastFree));
}

void saveMemory(Conversation& c, RecordList::Durability durability) {
    const std::filesystem::path memory = dataFile(kMemoryFile);
    if (c.memoryUnread)
        throw FileError(memory, "Not saved, so that the lines it holds are kept: the memory "
                                "could not be read when it was last loaded");
    if (c.DATA.saveToFile(memory, durability) == RecordList::SaveOutcome::Merged)
        reloadFromDataFiles(c);
}

} // namespace ilvea
