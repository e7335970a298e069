/*
 * Counts what an import does and tells the user on two streams: results on `out_`, the bar and
 * complaints on `err_`. startFile sets the name and path that the later calls use, endFile adds
 * the file to the bytes done, and one of finish, failed or interrupted closes the run. The bar has
 * no line of its own, so messages to `err_` come after a clearBar.
 */
#include "app/import_report.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace ilvea {

namespace {

// Smaller inputs are read before a bar would be worth seeing.
constexpr std::uint64_t kSmallestWithBar = std::uint64_t{4} << 20;
constexpr std::chrono::milliseconds kBarInterval{100};
constexpr int kBarWidth = 30;

std::string records(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

} // namespace

// A total below 4 MiB is stored as 0, which makes progress() return at once.
ImportReport::ImportReport(std::ostream& out, std::ostream& err, bool dryRun,
                           std::uint64_t progressTotal)
    : out_(out), err_(err), dryRun_(dryRun),
      progressTotal_(progressTotal >= kSmallestWithBar ? progressTotal : 0) {}

void ImportReport::startFile(const std::string& name, const std::filesystem::path& path) {
    file_ = name;
    path_ = path;
}

void ImportReport::skipped(std::uint64_t line, const std::string& reason) {
    ++skippedCount_;
    // The list is in order of first appearance, and the final summary prints it in that order.
    const auto known = std::find_if(reasons_.begin(), reasons_.end(),
                                    [&](const auto& entry) { return entry.first == reason; });
    if (known == reasons_.end())
        reasons_.emplace_back(reason, 1);
    else
        ++known->second;
    if (skippedCount_ <= kNamedSkips) {
        clearBar();
        err_ << file_ << ":" << line << ": " << reason << "\n";
    }
}

void ImportReport::made(const std::string& record) {
    ++made_;
    if (dryRun_ && made_ <= kShownRecords)
        out_ << record << "\n";
}

void ImportReport::written(std::size_t records) {
    written_ += records;
}

void ImportReport::progress(std::uint64_t bytesReadOfFile) {
    if (progressTotal_ == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The interval counts while a bar is on screen; after clearBar the next call draws at once.
    if (barShown_ && now - lastDrawn_ < kBarInterval)
        return;
    lastDrawn_ = now;
    // With 6 MiB finished and 3 MiB read of 12, 9 * 30 / 12 gives 22 marks and 75%. The cap
    // matters when a file has grown since the total was taken: otherwise kBarWidth - filled could
    // go negative and its cast ask for a giant string.
    const std::uint64_t done = std::min(bytesBefore_ + bytesReadOfFile, progressTotal_);
    const auto filled = static_cast<int>(done * kBarWidth / progressTotal_);
    err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] "
         << done * 100 / progressTotal_ << "% " << records(made_) << std::flush;
    barShown_ = true;
}

void ImportReport::endFile() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    if (!error)
        bytesBefore_ += size;
}

void ImportReport::clearBar() {
    if (!barShown_)
        return;
    // These 70 blanks cover the longest bar: 33 characters of frame, 5 for the percentage, up to
    // 20 digits and " records" make 66.
    err_ << "\r" << std::string(kBarWidth + 40, ' ') << "\r";
    barShown_ = false;
}

void ImportReport::printCounts() {
    clearBar();
    if (skippedCount_ > kNamedSkips)
        err_ << "ilvea: " << skippedCount_ - kNamedSkips << " more skipped pairs not named\n";
    if (dryRun_)
        out_ << "Dry run: " << records(made_)
             << " would be added to memory.txt; nothing written.\n";
    else
        out_ << "Added " << records(written_) << " to memory.txt.\n";
    if (skippedCount_ == 0)
        return;
    out_ << "Skipped " << skippedCount_ << (skippedCount_ == 1 ? " pair:\n" : " pairs:\n");
    for (const auto& [reason, count] : reasons_)
        out_ << "  " << count << " " << reason << "\n";
}

int ImportReport::finish() {
    printCounts();
    return skippedCount_ == 0 ? 0 : 3;
}

int ImportReport::failed(const std::string& error) {
    clearBar();
    err_ << "ilvea: " << error << "\n";
    if (written_ > 0)
        err_ << "ilvea: the " << records(written_)
             << " added before the error stay in memory.txt\n";
    else
        err_ << "ilvea: nothing imported\n";
    return 1;
}

int ImportReport::interrupted(const ImportInterrupted& stop) {
    printCounts();
    err_ << "ilvea: stopped after " << stop.file << ":" << stop.line
         << "; the pairs up to there are in memory.txt\n";
    // 128 + 2, the status a shell gives a program ended by SIGINT.
    return 130;
}

} // namespace ilvea
