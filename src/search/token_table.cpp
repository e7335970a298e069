#include "search/token_table.h"

#include <algorithm>

namespace ilvea {

void TokenTable::clear() {
    slots_.clear();
    arena_.clear();
    starts_.assign(1, 0);
}

bool TokenTable::isSound() const {
    if (starts_.empty() || starts_.front() != 0 || starts_.back() != arena_.size() ||
        !std::is_sorted(starts_.begin(), starts_.end()))
        return false;
    // A power of two, never more than three in four taken, every id known.
    if (!slots_.empty() && (slots_.size() & (slots_.size() - 1)) != 0)
        return false;
    if (slots_.empty() ? size() != 0 : size() * 4 > slots_.size() * 3)
        return false;
    for (const std::uint64_t slot : slots_)
        if ((slot & 0xFFFFFFFFu) > size())
            return false;
    return true;
}

std::uint32_t TokenTable::find(std::string_view token) const {
    if (slots_.empty())
        return kMissing;
    const std::uint64_t h = hashToken(token);
    const std::uint64_t tag = h >> 32;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0)
            return kMissing;
        const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1;
        if ((slot >> 32) == tag && this->token(id) == token)
            return id;
    }
}

std::uint32_t TokenTable::intern(std::string_view token, std::uint64_t h) {
    // Up to three slots in four taken: the slots of a memory of mostly unique
    // words outweigh its records' lists otherwise.
    if ((size() + 1) * 4 > slots_.size() * 3)
        grow(slots_.empty() ? 1024 : slots_.size() * 2);
    const std::uint64_t tag = h >> 32;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) {
            const auto id = static_cast<std::uint32_t>(size());
            arena_.insert(arena_.end(), token.begin(), token.end());
            starts_.push_back(static_cast<std::uint32_t>(arena_.size()));
            slots_[i] = (tag << 32) | (id + 1ull);
            return id;
        }
        const auto id = static_cast<std::uint32_t>(slot & 0xFFFFFFFFu) - 1;
        if ((slot >> 32) == tag && this->token(id) == token)
            return id;
    }
}

void TokenTable::reserveMore(std::size_t more, std::size_t moreBytes) {
    arena_.reserve(arena_.size() + moreBytes);
    starts_.reserve(starts_.size() + more);
    std::size_t capacity = slots_.empty() ? 1024 : slots_.size();
    while ((size() + more) * 4 > capacity * 3)
        capacity *= 2;
    if (capacity != slots_.size())
        grow(capacity);
}

void TokenTable::grow(std::size_t capacity) {
    // A slot's place comes from its tag, so the tokens need not be hashed again.
    LargeVector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    // Each slot lands at a random place: those of the slots a little ahead are
    // asked for meanwhile.
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < old.size(); ++k) {
        if (k + kAhead < old.size() && old[k + kAhead] != 0)
            __builtin_prefetch(&slots_[(old[k + kAhead] >> 32) & mask], 1);
        const std::uint64_t slot = old[k];
        if (slot == 0)
            continue;
        std::size_t i = (slot >> 32) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

} // namespace ilvea
