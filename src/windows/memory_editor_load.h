#pragma once
// memory.txt read for the memory box on a thread of its own, so that a large
// memory does not hold up the program's windows while it loads.

#include "knowledge/background_thread.h"
#include "knowledge/file_io.h"
#include "windows/memory_editor_lines.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

class QObject;

namespace ilvea {

struct LoadedMemory {
    LineStore lines;
    // A UTF-8 byte-order mark began the file.
    bool byteOrderMark = false;
    std::size_t size = 0;
    // ContentHash of the bytes read.
    std::size_t hash = 0;
    // The file as it was the whole time it was read; none when it changed meanwhile.
    std::optional<FileIdentity> identity;
    // What made the read fail (a FileError naming the file); then nothing else is set.
    std::exception_ptr error;
};

class MemoryLoadAside {
public:
    using Done = std::function<void(LoadedMemory)>;

    MemoryLoadAside() = default;
    MemoryLoadAside(const MemoryLoadAside&) = delete;
    MemoryLoadAside& operator=(const MemoryLoadAside&) = delete;

    // Reads `path`; `done` then runs from the event loop of `context`'s thread.
    // While an abandoned read is still under way, a new one starts after it.
    void start(std::filesystem::path path, QObject& context, Done done);
    // The read under way ends without calling `done`.
    void abandon();
    // A read is under way whose end will call `done`.
    bool loading() const { return underWay_ && (!abandoned_ || restart_); }

private:
    void launch();
    void ended();

    std::filesystem::path path_;
    QObject* context_ = nullptr;
    Done done_;
    // Written by the thread before it hands over, read after the join.
    LoadedMemory loaded_;
    bool underWay_ = false;
    bool abandoned_ = false;
    bool restart_ = false;
    // Last: joined before the members it writes go.
    BackgroundThread thread_;
};

} // namespace ilvea
