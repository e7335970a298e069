#include "engine/activation.h"

#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/replacements.h"
#include "knowledge/seed.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <system_error>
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

// Runs `step` over the file at `path`; running out of memory says what could
// not be done with which file, and how large it is, instead of the
// allocator's bare word.
template <class Step>
void withinMemory(const std::filesystem::path& path, const char* what, Step&& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        std::error_code ignored;
        const std::uintmax_t bytes = std::filesystem::file_size(path, ignored);
        std::string message = std::string("Not enough memory to ") + what;
        if (!ignored)
            message += " (" + std::to_string((bytes + (1u << 19)) >> 20) + " MB)";
        throw FileError(path, message);
    }
}

constexpr const char* kLoading = "load the file";

// NUMOFLINES always describes the DATA that is there, even when a later step fails.
void markLoaded(Conversation& c) {
    c.NUMOFLINES = lastIndexOf(c.DATA);
}

} // namespace

void loadReplacementPairs(Conversation& c) {
    const std::filesystem::path replacements = dataFile(kReplacementsFile);
    if (present(replacements)) {
        withinMemory(replacements, kLoading,
                     [&] { c.REPLACEMENTS = RecordFile::read(replacements); });
        c.REPLACEMENTSA.reserve(c.REPLACEMENTS.size());
        c.REPLACEMENTSB.reserve(c.REPLACEMENTS.size());
        for (std::size_t i = 0; i < c.REPLACEMENTS.size(); ++i) {
            ReplacementPair pair = splitReplacementLine(c.REPLACEMENTS[i]);
            c.REPLACEMENTSA.push_back(std::move(pair.left));
            c.REPLACEMENTSB.push_back(std::move(pair.right));
        }
    }
}

void reloadFromDataFiles(Conversation& c) {
    const std::filesystem::path memory = dataFile(kMemoryFile);
    // memory.txt unchanged since DATA was last read from or written to it: reading
    // it again would give the very same lines, so DATA, and the index over it, stay.
    const bool memoryUnchanged = !c.memoryUnread && c.memoryFile.isStoredIn(memory, c.DATA);
    if (!memoryUnchanged) {
        c.DATA = RecordList();
        c.memoryFile = RecordFile();
    }
    c.REPLACEMENTS = RecordList();
    c.REPLACEMENTSA = {};
    c.REPLACEMENTSB = {};
    markLoaded(c);

    c.SUBJECTS.clear();
    c.memoryReloadDue = false;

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
                withinMemory(memory, kLoading, [&] { c.memoryFile.load(memory, c.DATA); });
                loading = std::chrono::steady_clock::now() - started;
            }
        } catch (const std::exception&) {
            c.memoryUnread = true;
            throw;
        }
        markLoaded(c);
    } else {
        BUILDMAINDATA(c.DATA);
        markLoaded(c);
        c.memoryFile.save(memory, c.DATA);
    }
    // Only a load here delays the greeting: after a read aside the window is
    // showing already, and its thread is not held up.
    withinMemory(memory, "prepare the search through the file",
                 [&] { c.searcher.prepare(c.DATA, loading); });
    if (replacementsError)
        std::rethrow_exception(replacementsError);
}

RecordList adoptMemoryReadAside(Conversation& c, RecordList&& loaded, RecordFile&& loadedFile) {
    // As a reload would do now: the file is the one read, so its lines replace DATA.
    if (c.memoryUnread || !loadedFile.isStoredIn(dataFile(kMemoryFile), loaded))
        return RecordList();
    // The move first stops whatever reads DATA's storage on another thread.
    RecordList before = std::exchange(c.DATA, std::move(loaded));
    c.memoryFile = std::move(loadedFile);
    return before;
}

void releaseSearch(Conversation& c) {
    c.searcher.release();
}

bool searchReady(Conversation& c) {
    return c.searcher.readyForTurn(c.DATA);
}

} // namespace ilvea
