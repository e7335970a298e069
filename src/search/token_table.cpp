#include "search/token_table.h"

#include <algorithm>

namespace ilvea {

void TokenTable::clear() {
    slots_.clear();
    arena_.clear();
    starts_.assign(1, 0);
}

bool TokenTable::isSound() const {
    return !starts_.empty() && starts_.front() == 0 && starts_.back() == arena_.size() &&
           std::is_sorted(starts_.begin(), starts_.end()) && slots_.isSound(size());
}

std::uint32_t TokenTable::intern(std::string_view token, std::uint64_t hash) {
    const std::uint32_t count = static_cast<std::uint32_t>(size());
    const std::uint32_t id =
        slots_.intern(hash, count, [&](std::uint32_t id) { return this->token(id) == token; });
    if (id == count) {
        arena_.insert(arena_.end(), token.begin(), token.end());
        starts_.push_back(static_cast<std::uint32_t>(arena_.size()));
    }
    return id;
}

void TokenTable::reserveMore(std::size_t more, std::size_t moreBytes) {
    arena_.reserve(arena_.size() + moreBytes);
    starts_.reserve(starts_.size() + more);
    slots_.reserve(size() + more);
}

} // namespace ilvea
