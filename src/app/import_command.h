#pragma once
// `ilvea --import FILE...` and `ilvea --export FILE`: knowledge in and out of
// memory.txt of the data directory, whose lock the caller holds.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace ilvea {

struct ImportRequest {
    std::vector<std::string> files;
    // What relative file names are relative to.
    std::filesystem::path base;
    std::string format; // empty: told by each file's extension
    bool dryRun = false;
    // Draw a progress bar on `err` (a terminal) for large inputs.
    bool progress = false;
};

// Exit codes: 0 all pairs imported, 1 an error (nothing written), 3 imported
// but some pairs skipped.
int runImport(const ImportRequest& request, std::ostream& out, std::ostream& err);

// Writes memory.txt's records to `file` ("-": standard output) in `format` or
// the one its extension tells. Returns 0, or 1 after an error.
int runExport(const std::filesystem::path& file, const std::string& format, std::ostream& out,
              std::ostream& err);

} // namespace ilvea
