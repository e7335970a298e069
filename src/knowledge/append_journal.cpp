#include "knowledge/append_journal.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ilvea {

namespace fs = std::filesystem;

fs::path appendJournalPath(const fs::path& target) {
    std::string name = ".";
    name += target.filename().string();
    name += ".appending";
    return target.parent_path() / name;
}

AppendJournal::AppendJournal(const fs::path& target, const FileIdentity& before)
    : journal_(appendJournalPath(target)) {
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%llu %llu %llu\n",
                                     static_cast<unsigned long long>(before.device),
                                     static_cast<unsigned long long>(before.inode),
                                     static_cast<unsigned long long>(before.size));
    const int fd = ::open(journal_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, std::string_view(text, static_cast<std::size_t>(length)));
    ::close(fd);
}

AppendJournal::~AppendJournal() {
    ::unlink(journal_.c_str());
}

bool repairInterruptedAppend(const fs::path& target) {
    const fs::path journal = appendJournalPath(target);
    std::string text;
    {
        const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        char buffer[128];
        const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (got > 0)
            text.assign(buffer, static_cast<std::size_t>(got));
    }
    unsigned long long device = 0, inode = 0, size = 0;
    bool cut = false;
    if (std::sscanf(text.c_str(), "%llu %llu %llu", &device, &inode, &size) == 3) {
        const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<unsigned long long>(info.st_dev) == device &&
            static_cast<unsigned long long>(info.st_ino) == inode &&
            static_cast<unsigned long long>(info.st_size) > size) {
            // Keep every line the append completed: up to the last LF after the old end.
            std::string added(static_cast<std::size_t>(info.st_size) - size, '\0');
            const ssize_t got = ::pread(fd, added.data(), added.size(), static_cast<off_t>(size));
            if (got == static_cast<ssize_t>(added.size())) {
                const std::size_t lastBreak = added.rfind('\n');
                const unsigned long long keep =
                    size + (lastBreak == std::string::npos ? 0 : lastBreak + 1);
                if (keep < static_cast<unsigned long long>(info.st_size) &&
                    ::ftruncate(fd, static_cast<off_t>(keep)) == 0) {
                    ::fdatasync(fd);
                    cut = true;
                }
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    ::unlink(journal.c_str());
    return cut;
}

} // namespace ilvea
