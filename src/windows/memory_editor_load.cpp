#include "windows/memory_editor_load.h"

#include "windows/memory_editor_text.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace ilvea {

void MemoryLoadAside::start(std::filesystem::path path, QObject& context, Done done) {
    path_ = std::move(path);
    context_ = &context;
    done_ = std::move(done);
    if (underWay_) {
        // Its bytes may be older than the file now: read again once it is over.
        restart_ = true;
        return;
    }
    abandoned_ = false;
    launch();
}

void MemoryLoadAside::abandon() {
    abandoned_ = true;
    restart_ = false;
}

void MemoryLoadAside::launch() {
    underWay_ = true;
    // The thread gets its own copies: a start meanwhile may change the members.
    auto read = [this, path = path_, context = context_] {
        LoadedMemory loaded;
        try {
            const std::optional<FileIdentity> before = identityOfFile(path);
            MemoryFile file = readMemoryFile(path);
            loaded.lines.assign(std::move(file.text.buffer), file.text.length);
            loaded.byteOrderMark = file.text.byteOrderMark;
            loaded.size = file.size;
            loaded.hash = file.hash;
            if (before && identityOfFile(path) == before)
                loaded.identity = before;
        } catch (...) {
            loaded = LoadedMemory();
            loaded.error = std::current_exception();
        }
        loaded_ = std::move(loaded);
        QMetaObject::invokeMethod(
            context, [this] { ended(); }, Qt::QueuedConnection);
    };
    // Without a thread to be had, read at once; it ends from the event loop all the same.
    if (!thread_.start(read))
        read();
}

void MemoryLoadAside::ended() {
    thread_.join();
    underWay_ = false;
    LoadedMemory loaded = std::move(loaded_);
    loaded_ = LoadedMemory();
    if (restart_) {
        restart_ = false;
        abandoned_ = false;
        loaded = LoadedMemory(); // its text goes before the next is read
        launch();
        return;
    }
    if (abandoned_)
        return;
    // `done` may start the next read.
    const Done done = done_;
    done(std::move(loaded));
}

} // namespace ilvea
