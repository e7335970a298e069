#pragma once
// Vectors that grow to many megabytes while an index of millions of records is
// built. They are plain vectors: huge pages were asked for here once, but where
// memory is fragmented the first touch of each waits for the kernel to compact
// memory, and the first turns after a load waited seconds for the question
// hashes.

#include <vector>

namespace ilvea {

template <typename T> using LargeVector = std::vector<T>;

// Empties a vector and gives its memory back (`v = {}` would keep it).
template <typename Vector> void releaseMemory(Vector& v) {
    Vector().swap(v);
}

} // namespace ilvea
