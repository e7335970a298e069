#include "knowledge/first_use.h"

#include "knowledge/data_files.h"
#include "knowledge/file_error.h"
#include "knowledge/file_io.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace ilvea {

namespace fs = std::filesystem;

namespace {

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

} // namespace

fs::path userDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    fs::path base = xdg ? fs::path(xdg) : fs::path();
    if (base.empty() || !base.is_absolute())
        base = homeDirectory() / ".local" / "share";
    return base / "ilvea";
}

fs::path installedSampleDirectory(fs::path executable) {
    if (executable.empty()) {
        std::error_code error;
        executable = fs::read_symlink("/proc/self/exe", error);
    }
    return (executable.parent_path().parent_path() / "share" / "ilvea").lexically_normal();
}

int copyMissingSampleFiles(const fs::path& dataDir, const fs::path& sampleDir) {
    std::error_code error;
    if (fs::exists(dataDir, error)) {
        if (!fs::is_directory(dataDir, error))
            throw FileError(dataDir, "Not a directory");
    } else {
        fs::create_directories(dataDir, error);
        if (error)
            throw FileError(dataDir, "Cannot create the data directory (" + error.message() + ")");
    }

    if (!fs::is_directory(sampleDir, error))
        throw FileError(sampleDir, "Sample data not found");
    std::vector<fs::path> samples;
    for (const fs::directory_entry& entry : fs::directory_iterator(sampleDir, error))
        if (entry.is_regular_file())
            samples.push_back(entry.path());
    if (error)
        throw FileError(sampleDir, "Cannot read the sample data (" + error.message() + ")");
    std::sort(samples.begin(), samples.end());

    int copied = 0;
    for (const fs::path& sample : samples) {
        const fs::path target = dataDir / sample.filename();
        if (fs::exists(fs::symlink_status(target)))
            continue;
        writeFileAtomically(target, readFileBytes(sample));
        ++copied;
    }
    return copied;
}

} // namespace ilvea
