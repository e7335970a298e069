/*
 * Appends the pairs of the requested files to the memory file as records. Every source is opened
 * first, and formats that need a whole-file read are parsed then, so these faults are found before
 * memory is touched. The pairs then pass one at a time through `take`, which makes a record, adds
 * it to a shared batch and has `write` append the batch once it is full. The report hears of each
 * step and picks the exit code once reading has started.
 */
#include "app/import_command.h"

#include "app/import_report.h"
#include "app/termination_signals.h"
#include "engine/activation.h"
#include "engine/imported_record.h"
#include "knowledge/data_files.h"
#include "knowledge/import_pairs.h"
#include "knowledge/memory_append.h"
#include "knowledge/record_file.h"
#include "knowledge/seed.h"

#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

namespace ilvea {

namespace {

// Records go to the file in batches of about this size: few enough flushes for
// a large import, little lost to a crash.
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

struct SourceFile {
    std::string name; // as the user gave it
    std::filesystem::path path;
    ImportFormat format;
    std::unique_ptr<std::ifstream> in;
    // A whole-file format's pairs and skips, read before anything is written.
    struct Found {
        bool skipped;
        ImportedPair pair;
        std::string reason;
    };
    // Without a value the stream is still to be read. With a vector, even an empty one, the stream
    // has been used up and the entries are replayed instead.
    std::optional<std::vector<Found>> found;
};

// Opens each file and reads those that must be read whole; the first error
// is reported and nothing is returned.
std::optional<std::vector<SourceFile>> openSources(const ImportRequest& request,
                                                   std::ostream& err) {
    std::vector<SourceFile> sources;
    std::optional<ImportFormat> named;
    if (!request.format.empty()) {
        named = importFormatNamed(request.format);
        if (!named) {
            err << "ilvea: unknown format '" << request.format << "'\n";
            return std::nullopt;
        }
    }
    for (const std::string& name : request.files) {
        const std::optional<ImportFormat> format = named ? named : importFormatOfFile(name);
        if (!format) {
            err << "ilvea: " << name
                << ": cannot tell the format from the file name; name it with --format\n";
            return std::nullopt;
        }
        const std::filesystem::path path = request.base / name;
        std::error_code error;
        // On Linux an ifstream opens a directory without an error and fails at the first read, so
        // this is asked before. If the question itself fails, the open below decides.
        if (std::filesystem::is_directory(path, error)) {
            err << "ilvea: " << name << ": is a directory\n";
            return std::nullopt;
        }
        auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!*in) {
            err << "ilvea: " << name << ": cannot be read\n";
            return std::nullopt;
        }
        SourceFile source{name, path, *format, std::move(in), std::nullopt};
        // A file broken near its end is thus found before the first append. Skips are stored among
        // the pairs, in file order, so that the replay reports them as a streaming read would.
        if (readsWholeFile(*format)) {
            std::vector<SourceFile::Found> found;
            try {
                readPairs(
                    *format, *source.in,
                    PairSink{[&](ImportedPair&& pair) {
                                 found.push_back({false, std::move(pair), {}});
                             },
                             [&](std::uint64_t line, std::string reason) {
                                 found.push_back({true, {{}, {}, {}, line}, std::move(reason)});
                             }});
            } catch (const ImportFileError& broken) {
                err << name << ":" << broken.line() << ": " << broken.what() << "\n"
                    << "ilvea: " << name
                    << ": not a readable file of its format; nothing imported\n";
                return std::nullopt;
            }
            source.found = std::move(found);
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

// Leaves out a file whose size cannot be read, as ImportReport::endFile does, so that finished
// files add up to this total.
std::uint64_t totalBytes(const std::vector<SourceFile>& sources) {
    std::uint64_t total = 0;
    for (const SourceFile& source : sources) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(source.path, error);
        if (!error)
            total += size;
    }
    return total;
}

// Memory as the window would find it when it starts: seeded when missing.
void seedMemoryIfMissing(const std::filesystem::path& memory) {
    if (identityOfFile(memory))
        return;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present. A failed look
    // gives file_type::none, not not_found, and nothing is saved over the path.
    if (std::filesystem::symlink_status(memory, error).type() !=
        std::filesystem::file_type::not_found)
        return; // there but not a regular file: the append names the fault
    RecordList seed;
    BUILDMAINDATA(seed);
    RecordFile().save(memory, seed);
}

} // namespace

int runImport(const ImportRequest& request, std::ostream& out, std::ostream& err) {
    std::optional<std::vector<SourceFile>> sources = openSources(request, err);
    if (!sources)
        return 1;
    Conversation c;
    try {
        loadReplacementPairs(c);
    } catch (const std::exception& error) {
        err << "ilvea: " << error.what() << "; nothing imported\n";
        return 1;
    }
    const std::filesystem::path memory = dataFile(kMemoryFile);
    ImportReport report(out, err, request.dryRun, request.progress ? totalBytes(*sources) : 0);
    std::vector<std::string> batch;
    std::size_t batchBytes = 0;
    bool seeded = false;
    // Appends the batch and empties it. The first call with records seeds memory, so a dry run or
    // an import without records creates no file. If the append throws, report.written is not
    // reached and the count covers finished batches alone.
    auto write = [&] {
        if (request.dryRun || batch.empty())
            return;
        if (!seeded) {
            seedMemoryIfMissing(memory);
            seeded = true;
        }
        appendRecordsToMemory(memory, batch);
        report.written(batch.size());
        batch.clear();
        batchBytes = 0;
    };
    // Ctrl-C or a logout stops at the next pair, keeping every whole batch.
    catchTerminationSignals();
    try {
        for (SourceFile& source : *sources) {
            report.startFile(source.name, source.path);
            std::uint64_t pairs = 0;
            auto take = [&](ImportedPair&& pair) {
                ImportedRecord made = makeImportedRecord(c, pair);
                if (made.record.empty()) {
                    report.skipped(pair.line, made.skipReason);
                    return;
                }
                report.made(made.record);
                // The size must be read before the move below. Records of 100 bytes count 102
                // each, so the 41121st brings the sum to 4194342 and passes the 4194304 of
                // kBatchBytes.
                batchBytes += made.record.size() + 2;
                batch.push_back(std::move(made.record));
                if (batchBytes >= kBatchBytes)
                    write();
                // Skipped pairs returned above and do not count. tellg gives -1 once the stream
                // has failed, as at its end; max turns that into 0 before the cast could make it
                // huge.
                if (++pairs % 4096 == 0)
                    report.progress(static_cast<std::uint64_t>(
                        std::max<std::streamoff>(source.in->tellg(), 0)));
                // Asked after the pair has joined the batch, so the pair named in the message is
                // already appended or goes out with the handler's last write.
                if (terminationRequested())
                    throw ImportInterrupted{source.name, pair.line};
            };
            if (source.found) {
                for (SourceFile::Found& found : *source.found) {
                    if (found.skipped)
                        report.skipped(found.pair.line, found.reason);
                    else
                        take(std::move(found.pair));
                }
            } else {
                readPairs(source.format, *source.in,
                          PairSink{take, [&](std::uint64_t line, std::string reason) {
                                       report.skipped(line, reason);
                                   }});
            }
            // Reaching the end does not set badbit, a failed read does; without this test a
            // cut-off read could pass for a complete file.
            if (source.in->bad())
                throw std::runtime_error(source.name + ": cannot be read to its end");
            report.endFile();
        }
        write();
    } catch (const ImportInterrupted& stop) {
        // Needs its own try: an exception thrown inside a handler is not caught by the handlers
        // next to it and would leave runImport.
        try {
            write();
        } catch (const std::exception& error) {
            err << "ilvea: " << error.what() << "\n";
        }
        return report.interrupted(stop);
    } catch (const std::exception& error) {
        return report.failed(error.what());
    }
    return report.finish();
}

} // namespace ilvea
