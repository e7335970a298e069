/*
 * Writes the memory's records in the chosen format to a file or to standard output. The format is
 * settled before anything is read, then rows gather in a buffer that is emptied in chunks, and a
 * file is committed only after the last chunk. Failures end as a message on err and exit code 1.
 */
#include "app/import_command.h"
#include "knowledge/data_files.h"
#include "knowledge/file_io.h"
#include "knowledge/memory_export.h"
#include "knowledge/record_file.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

namespace ilvea {

int runExport(const std::filesystem::path& file, const std::string& format, std::ostream& out,
              std::ostream& err) {
    const bool toStandardOutput = file.filename() == "-";
    std::string name = format;
    if (name.empty() && !toStandardOutput) {
        // The extension includes its dot, so ".csv" gives "csv".
        const std::string extension = file.extension().string();
        if (!extension.empty())
            name = extension.substr(1);
    }
    const std::optional<ExportFormat> chosen = exportFormatNamed(name);
    if (!chosen) {
        err << "ilvea: "
            << (format.empty() ? "cannot tell the export format of '" + file.string() +
                                     "'; name it with --format csv, tsv or jsonl"
                               : "unknown export format '" + format + "'")
            << "\n";
        return 1;
    }
    try {
        // Read before the writer exists, so a failed read never gets as far as the output file.
        const RecordList memory = RecordFile::read(dataFile(kMemoryFile));
        std::string rows = exportHeader(*chosen);
        std::optional<AtomicFileWriter> writer;
        if (!toStandardOutput)
            writer.emplace(file);
        auto flush = [&] {
            if (writer)
                writer->write(rows);
            else
                out << rows;
            rows.clear();
        };
        for (std::size_t i = 0; i < memory.size(); ++i) {
            rows += exportRow(*chosen, exportedRecord(memory[i]));
            // Emptying at 1 MiB (1 << 20 bytes) keeps the buffer small however large the memory
            // is.
            if (rows.size() >= (1 << 20))
                flush();
        }
        // Writes the remainder; for an empty memory that is just the header.
        flush();
        if (writer)
            writer->commit();
        else if (!out.flush())
            throw std::runtime_error("cannot write the standard output");
        // Left out for standard output, where it would mix with the rows.
        if (writer)
            out << "Exported " << memory.size() << " records to " << file.string() << ".\n";
    } catch (const std::exception& error) {
        err << "ilvea: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace ilvea
