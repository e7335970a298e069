#include "knowledge/record_list.h"

#include <atomic>

namespace ilvea {

std::uint64_t RecordList::nextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

} // namespace ilvea
