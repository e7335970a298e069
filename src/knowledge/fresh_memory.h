#pragma once
// Fresh large buffers allocated ahead of their first writes: first touches of
// millions of pages (page faults, and on some virtual machines far costlier
// exits) are otherwise a good part of writing them.

#include "knowledge/background_thread.h"

#include <atomic>
#include <cstddef>

namespace ilvea {

// Allocates a freshly reserved large buffer at once. Only advice: failure
// changes nothing.
void populateLargeBuffer(void* data, std::size_t bytes);

// Allocates a large fresh buffer on a second thread, slice by slice from its
// start, while this one fills it: the first touches are then shared by two
// processors. Ends, and waits, once the buffer is allocated or at its end.
class PopulatedAside {
public:
    PopulatedAside(char* data, std::size_t bytes);
    PopulatedAside(const PopulatedAside&) = delete;
    PopulatedAside& operator=(const PopulatedAside&) = delete;
    ~PopulatedAside();

private:
    std::atomic<bool> stop_{false};
    BackgroundThread thread_;
};

} // namespace ilvea
