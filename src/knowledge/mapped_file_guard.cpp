#include "knowledge/mapped_file_guard.h"

#include "knowledge/memory_pages.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>

namespace ilvea::mapped_file_guard {

namespace {

struct Range {
    char* begin = nullptr; // null: the slot is free
    char* end = nullptr;
    // The pages before this are the program's own copies, no longer the file's.
    char* ownUpTo = nullptr;
};

constexpr std::size_t kRanges = 8;
std::array<Range, kRanges> ranges;
// Held only around system calls that touch no watched page, so the signal
// handler may wait for it on any thread.
std::atomic_flag busy = ATOMIC_FLAG_INIT;
std::once_flag installed;
// Read once: the signal handler may call only what is safe there.
std::uintptr_t cachedPageBytes = 4096;

struct Held {
    Held() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Held() { busy.clear(std::memory_order_release); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

void onBusError(int signal, siginfo_t* info, void*) {
    bool handled = false;
    if (info->si_code > 0) { // raised by a fault, not sent
        char* const at = static_cast<char*>(info->si_addr);
        const std::uintptr_t page = cachedPageBytes;
        Held held;
        for (Range& range : ranges) {
            if (range.begin == nullptr || at < range.begin || at >= range.end)
                continue;
            // The file ends before this page, so it ends before all later ones:
            // they all read as zeros from now on. A page already copied faults no more.
            char* const first =
                reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(at) & ~(page - 1));
            handled =
                first < range.ownUpTo ||
                ::mmap(first, static_cast<std::size_t>(range.end - first), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
            break;
        }
    }
    if (!handled) {
        // Not a watched page: what SIGBUS would have done without this handler.
        ::signal(signal, SIG_DFL);
        if (info->si_code <= 0)
            ::raise(signal);
        // A fault recurs when the handler returns, now with the default action.
    }
}

void install() {
    cachedPageBytes = memory_pages::pageBytes();
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace

int watch(char* begin, char* end) {
    std::call_once(installed, install);
    Held held;
    for (std::size_t slot = 0; slot < kRanges; ++slot) {
        if (ranges[slot].begin == nullptr) {
            ranges[slot] = Range{begin, end, begin};
            return static_cast<int>(slot);
        }
    }
    return -1;
}

bool ownFront(int handle, void* copy, std::size_t bytes) {
    Held held;
    Range& range = ranges[static_cast<std::size_t>(handle)];
    if (::mremap(copy, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, range.ownUpTo) == MAP_FAILED)
        return false;
    range.ownUpTo += bytes;
    return true;
}

void unwatch(int handle) {
    Held held;
    ranges[static_cast<std::size_t>(handle)] = Range{};
}

} // namespace ilvea::mapped_file_guard
