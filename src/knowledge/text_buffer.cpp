#include "knowledge/text_buffer.h"

#include "knowledge/mapped_file_guard.h"
#include "knowledge/memory_pages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace ilvea {

namespace {

std::atomic<bool> copyingFilePages{true};

} // namespace

// The file's pages at the start of the block, and the thread that copies them.
struct TextBuffer::FileRegion final : TextBuffer::Region {
    std::size_t fileBytes = 0; // whole pages
    int guard = -1;
    std::atomic<bool> filePagesLeft{true};
    std::thread copier;
    // Copying starts when asked to (copyFilePagesSoon) or after a while anyway,
    // and waits while it is held (holdCopying) and for a quarter of a second
    // after: turns that come in quick succession leave it for the pauses
    // between them, so that it does not keep taking their caches.
    static constexpr std::chrono::milliseconds kQuiet{250};
    std::mutex mutex;
    std::condition_variable changed;
    bool start = false;
    bool stop = false;
    int holds = 0;
    std::chrono::steady_clock::time_point quietFrom{};

    ~FileRegion() override {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (copier.joinable()) {
            // Back to an ordinary thread, or busy processors would keep it, and
            // this wait, from ending.
            sched_param ordinary{};
            ::pthread_setschedparam(copier.native_handle(), SCHED_OTHER, &ordinary);
            copier.join();
        }
        if (guard >= 0)
            mapped_file_guard::unwatch(guard);
    }

    void update(bool startNow, int holdsAdded) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            start = start || startNow;
            holds = std::max(0, holds + holdsAdded);
            if (holdsAdded < 0 && holds == 0)
                quietFrom = std::chrono::steady_clock::now() + kQuiet;
        }
        changed.notify_all();
    }

    // Whether to go on, once neither held nor just released; false once stopped.
    bool mayGoOn() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            if (holds > 0)
                changed.wait(lock);
            else if (std::chrono::steady_clock::now() < quietFrom)
                changed.wait_until(lock, quietFrom);
            else
                return true;
        }
        return false;
    }

    void copyFilePages() {
        {
            // Meanwhile a load's first work (an index, say) has the memory to itself.
            constexpr std::chrono::seconds kLongestWait{10};
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, kLongestWait, [this] { return start || stop; });
            if (stop)
                return;
            // Only on an idle processor: turns come first. Under the lock, so
            // that the destructor's way back to an ordinary thread comes after.
            sched_param idle{};
            ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
        }
        // Moved into place a slice at a time, copied in steps small enough that a
        // hold waits for little.
        constexpr std::size_t kSlice = std::size_t{16} << 20;
        constexpr std::size_t kStep = std::size_t{1} << 20;
        for (std::size_t at = 0; at < fileBytes; at += kSlice) {
            const std::size_t bytes = std::min(kSlice, fileBytes - at);
            void* copy =
                ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (copy == MAP_FAILED)
                return; // the file's pages stay, watched
            for (std::size_t done = 0; done < bytes; done += kStep) {
                if (!mayGoOn()) {
                    ::munmap(copy, bytes);
                    return;
                }
                std::memcpy(static_cast<char*>(copy) + done, base + at + done,
                            std::min(kStep, bytes - done));
            }
            if (!mapped_file_guard::ownFront(guard, copy, bytes)) {
                ::munmap(copy, bytes);
                return;
            }
        }
        mapped_file_guard::unwatch(guard);
        guard = -1;
        filePagesLeft.store(false, std::memory_order_release);
    }
};

TextBuffer::Region::~Region() {
    if (base != nullptr)
        ::munmap(base, bytes);
}

std::unique_ptr<TextBuffer::Region> TextBuffer::allocate(std::size_t bytes) {
    auto region = std::make_unique<Region>();
    if (bytes == 0)
        return region;
    const std::size_t mapped = memory_pages::roundedUp(bytes);
    void* base =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    region->base = static_cast<char*>(base);
    region->bytes = mapped;
    return region;
}

TextBuffer::~TextBuffer() = default;

TextBuffer::TextBuffer(const TextBuffer& other) : size_(other.size_) {
    if (size_ == 0)
        return;
    region_ = allocate(size_);
    std::memcpy(region_->base, other.data(), size_);
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
    if (this != &other)
        *this = TextBuffer(other);
    return *this;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : region_(std::move(other.region_)), size_(other.size_) {
    other.size_ = 0;
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        region_ = std::move(other.region_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

std::optional<TextBuffer> TextBuffer::ofFile(int fd, std::size_t bytes, std::size_t room) {
    const std::size_t filePages = memory_pages::roundedDown(bytes);
    auto region = std::make_unique<FileRegion>();
    const std::size_t mapped = memory_pages::roundedUp(bytes + room + 1);
    void* base =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return std::nullopt;
    region->base = static_cast<char*>(base);
    region->bytes = mapped;
    if (filePages > 0) {
        // Read only: nothing is ever written over the file's own bytes. Their
        // pages are mapped as the lines are first cut (two halves at once).
        if (::mmap(base, filePages, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED)
            return std::nullopt;
        region->fileBytes = filePages;
        region->guard = mapped_file_guard::watch(region->base, region->base + filePages);
        if (region->guard < 0)
            return std::nullopt;
    }
    // The last part page is read: appends go on right after it.
    for (std::size_t done = filePages; done < bytes;) {
        const ssize_t got =
            ::pread(fd, region->base + done, bytes - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    if (filePages == 0 || !copyingFilePages.load(std::memory_order_relaxed)) {
        region->filePagesLeft.store(filePages > 0, std::memory_order_relaxed);
    } else {
        try {
            FileRegion& file = *region;
            region->copier = std::thread([&file] { file.copyFilePages(); });
        } catch (const std::system_error&) {
            // No thread: the file's pages stay, watched.
        }
    }
    return TextBuffer(std::move(region), bytes);
}

void TextBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity())
        return;
    std::unique_ptr<Region> grown = allocate(bytes);
    if (size_ > 0)
        std::memcpy(grown->base, data(), size_);
    region_ = std::move(grown);
}

void TextBuffer::append(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (size_ + bytes.size() > capacity())
        reserve(std::max(size_ + bytes.size(), 2 * capacity()));
    std::memcpy(region_->base + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

bool TextBuffer::holdsFilePages() const {
    const auto* file = dynamic_cast<const FileRegion*>(region_.get());
    return file != nullptr && file->filePagesLeft.load(std::memory_order_acquire);
}

void TextBuffer::copyFilePagesSoon() const {
    if (auto* file = dynamic_cast<FileRegion*>(region_.get()))
        file->update(true, 0);
}

void TextBuffer::holdCopying(bool hold) const {
    if (auto* file = dynamic_cast<FileRegion*>(region_.get()))
        file->update(false, hold ? 1 : -1);
}

void TextBuffer::waitForOwnCopies() {
    if (auto* file = dynamic_cast<FileRegion*>(region_.get()); file && file->copier.joinable()) {
        file->update(true, 0);
        file->copier.join();
    }
}

bool TextBuffer::setCopyingFilePages(bool copying) {
    return copyingFilePages.exchange(copying, std::memory_order_relaxed);
}

} // namespace ilvea
