#include "search/token_slots.h"

#include <algorithm>

namespace ilvea {

namespace {
constexpr std::size_t kMostSlots = std::size_t{1} << 32;

// The slots `count` ids need, with a sixteenth more to spare.
std::size_t fittedFor(std::size_t count) {
    return (count + count / 16) * 4 / 3 + 1;
}
} // namespace

void TokenSlots::reserve(std::size_t count) {
    if (count * 4 > slots_.size() * 3)
        grow(std::max(kFewest, fittedFor(count)));
}

void TokenSlots::fit(std::size_t count) {
    // Fitting holds both tables for a moment: worth it only for a good part.
    const std::size_t needed = std::max(kFewest, fittedFor(count));
    if (needed + needed / 4 < slots_.size())
        grow(needed);
}

bool TokenSlots::isSound(std::size_t count) const {
    if (slots_.size() >= kMostSlots ||
        (slots_.empty() ? count != 0 : count * 4 > slots_.size() * 3))
        return false;
    std::size_t used = 0;
    for (const std::uint64_t slot : slots_) {
        if ((slot & 0xFFFFFFFFu) > count)
            return false;
        used += slot != 0;
    }
    // An empty slot ends every look.
    return slots_.empty() || used < slots_.size();
}

void TokenSlots::grow(std::size_t capacity) {
    // A slot's place comes from its tag, so the tokens need not be hashed again.
    LargeVector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(std::min(capacity, kMostSlots - 1), 0);
    // Each slot lands at a random place: those of the slots a little ahead are
    // asked for meanwhile.
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < old.size(); ++k) {
        if (k + kAhead < old.size() && old[k + kAhead] != 0)
            __builtin_prefetch(&slots_[placeOf(old[k + kAhead] >> 32)], 1);
        const std::uint64_t slot = old[k];
        if (slot == 0)
            continue;
        std::size_t i = placeOf(slot >> 32);
        while (slots_[i] != 0)
            i = next(i);
        slots_[i] = slot;
    }
}

} // namespace ilvea
