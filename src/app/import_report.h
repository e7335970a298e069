#pragma once
// What an import tells its user: a progress bar on a terminal, each skipped pair
// as FILE:LINE: reason (the first few), and the counts at the end.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace ilvea {

// Thrown from inside a reader when a termination signal asks the import to stop.
struct ImportInterrupted {
    std::string file;
    std::uint64_t line = 0;
};

class ImportReport {
public:
    // `progressTotal`: the bytes of all input files when a bar may be drawn, else 0.
    ImportReport(std::ostream& out, std::ostream& err, bool dryRun, std::uint64_t progressTotal);

    void startFile(const std::string& name, const std::filesystem::path& path);
    void skipped(std::uint64_t line, const std::string& reason);
    void made(const std::string& record);
    void written(std::size_t records);
    void progress(std::uint64_t bytesReadOfFile);
    void endFile();

    // Each prints the counts and returns the exit code.
    int finish();
    int failed(const std::string& error);
    int interrupted(const ImportInterrupted& stop);

    // Skipped pairs named one by one; the rest are only counted.
    static constexpr std::size_t kNamedSkips = 20;
    // Records a dry run shows.
    static constexpr std::size_t kShownRecords = 10;

private:
    void clearBar();
    void printCounts();

    std::ostream& out_;
    std::ostream& err_;
    bool dryRun_;
    std::uint64_t progressTotal_;
    std::uint64_t bytesBefore_ = 0; // of the files finished
    std::string file_;
    std::filesystem::path path_;
    std::uint64_t made_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t skippedCount_ = 0;
    std::vector<std::pair<std::string, std::uint64_t>> reasons_;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

} // namespace ilvea
