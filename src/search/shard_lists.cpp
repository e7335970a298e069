// How a shard of the score index lays out its words' lists of records.
#include "search/score_index.h"

#include <algorithm>
#include <utility>

namespace ilvea {

std::span<const std::uint32_t> ScoreIndex::Shard::list(std::uint32_t id) const {
    if (!grownLists.empty())
        if (const auto grown = grownLists.find(id); grown != grownLists.end())
            return grown->second;
    if (id >= listHeads.size())
        return {};
    const std::uint32_t head = listHeads[id];
    if ((head & kHeadIsList) == 0)
        return {&listHeads[id], 1};
    if (!headsAList(head))
        return {};
    const std::uint32_t at = head & ~kHeadIsList;
    return std::span<const std::uint32_t>(listRecords).subspan(at + kListHeader, listRecords[at]);
}

template <typename ForEachMore>
void ScoreIndex::Shard::relayOut(bool withRoom, ForEachMore&& forEachMore) {
    // The new lists' sizes first, in the new heads.
    const std::size_t count = wordCount();
    LargeVector<std::uint32_t> heads(count, 0);
    for (std::uint32_t id = 0; id < count; ++id)
        heads[id] = static_cast<std::uint32_t>(list(id).size());
    forEachMore([&](std::uint32_t id, std::span<const std::uint32_t> more) {
        heads[id] += static_cast<std::uint32_t>(more.size());
    });
    // Long lists get room for a sixteenth more behind them, so that learning
    // adds to them in place for a long while.
    const auto roomFor = [&](std::uint32_t size) {
        return withRoom && size >= kRoomFrom ? size + size / 16 : size;
    };
    std::size_t total = 0;
    for (std::uint32_t id = 0; id < count; ++id)
        if (heads[id] > 1)
            total += kListHeader + roomFor(heads[id]);
    LargeVector<std::uint32_t> records(total);
    std::size_t at = 0;
    for (std::uint32_t id = 0; id < count; ++id) {
        const std::uint32_t size = heads[id];
        if (size <= 1) {
            heads[id] = kNoList; // its one record comes below
            continue;
        }
        records[at] = 0; // the size, counting up as the list is filled
        records[at + 1] = roomFor(size);
        heads[id] = static_cast<std::uint32_t>(at) | kHeadIsList;
        at += kListHeader + records[at + 1];
    }
    const auto add = [&](std::uint32_t id, std::span<const std::uint32_t> more) {
        if (more.empty())
            return;
        const std::uint32_t head = heads[id];
        if (head == kNoList) {
            heads[id] = more.front();
            return;
        }
        const std::uint32_t list = head & ~kHeadIsList;
        std::copy(more.begin(), more.end(), records.begin() + list + kListHeader + records[list]);
        records[list] += static_cast<std::uint32_t>(more.size());
    };
    for (std::uint32_t id = 0; id < count; ++id)
        add(id, list(id));
    forEachMore(add);
    listHeads = std::move(heads);
    listRecords = std::move(records);
    grownLists.clear();
    grownRecords = 0;
}

void ScoreIndex::Shard::settle() {
    if (pendingRecords.empty())
        return;
    const bool fresh = listHeads.empty() && grownLists.empty();
    // A few records (a turn's learning) against many tokens: their (token, record)
    // pairs sorted, rather than a count for every token.
    if (!fresh && pendingTokens.size() * 8 < wordCount()) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        pairs.reserve(pendingTokens.size());
        std::size_t begin = 0;
        for (std::size_t r = 0; r < pendingRecords.size(); ++r) {
            for (std::size_t k = begin; k < pendingEnds[r]; ++k)
                pairs.emplace_back(pendingTokens[k], pendingRecords[r]);
            begin = pendingEnds[r];
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        releaseMemory(pendingTokens);
        releaseMemory(pendingRecords);
        releaseMemory(pendingEnds);
        std::vector<std::uint32_t> records;
        std::vector<std::uint32_t> ids;
        std::vector<std::size_t> firsts;
        for (const auto& [id, record] : pairs) {
            if (ids.empty() || ids.back() != id) {
                ids.push_back(id);
                firsts.push_back(records.size());
            }
            records.push_back(record);
        }
        std::vector<std::span<const std::uint32_t>> extra;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const std::size_t last = k + 1 < ids.size() ? firsts[k + 1] : records.size();
            extra.push_back(
                std::span<const std::uint32_t>(records).subspan(firsts[k], last - firsts[k]));
        }
        addToLists(ids, extra, records.size());
        releaseMemory(unlistedFirst);
        listedWords = wordCount();
        return;
    }
    // Every pending record goes to the list of each word it holds; a word a
    // record holds twice was dropped as the record was added.
    relayOut(!fresh, [&](auto&& take) {
        std::size_t begin = 0;
        for (std::size_t r = 0; r < pendingRecords.size(); ++r) {
            for (std::size_t k = begin; k < pendingEnds[r]; ++k)
                take(pendingTokens[k], std::span<const std::uint32_t>(&pendingRecords[r], 1));
            begin = pendingEnds[r];
        }
    });
    releaseMemory(pendingTokens);
    releaseMemory(pendingRecords);
    releaseMemory(pendingEnds);
    releaseMemory(unlistedFirst);
    listedWords = wordCount();
}

void ScoreIndex::Shard::addToLists(const std::vector<std::uint32_t>& ids,
                                   const std::vector<std::span<const std::uint32_t>>& extra,
                                   std::size_t extraRecords) {
    // A few records (a turn's learning) go to lists kept apart; many, or apart
    // lists that weigh a quarter of the lists, lay them out afresh.
    if ((grownRecords + extraRecords) * 4 < listRecords.size() + listHeads.size()) {
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // A long list takes its new records in the room left behind it.
            if (ids[k] < listHeads.size() && !grownLists.contains(ids[k]) &&
                headsAList(listHeads[ids[k]])) {
                const std::uint32_t at = listHeads[ids[k]] & ~kHeadIsList;
                if (listRecords[at] + extra[k].size() <= listRecords[at + 1]) {
                    std::copy(extra[k].begin(), extra[k].end(),
                              listRecords.begin() + at + kListHeader + listRecords[at]);
                    listRecords[at] += static_cast<std::uint32_t>(extra[k].size());
                    continue;
                }
            }
            const std::span<const std::uint32_t> old = list(ids[k]);
            auto [grown, isNew] = grownLists.try_emplace(ids[k]);
            if (isNew) {
                grown->second.assign(old.begin(), old.end());
                grownRecords += old.size();
            }
            grown->second.insert(grown->second.end(), extra[k].begin(), extra[k].end());
            grownRecords += extra[k].size();
        }
        return;
    }
    relayOut(true, [&](auto&& take) {
        for (std::size_t k = 0; k < ids.size(); ++k)
            take(ids[k], extra[k]);
    });
}

void ScoreIndex::Shard::joinLists(const Shard& later, const LargeVector<std::uint32_t>& mineOf) {
    relayOut(true, [&](auto&& take) {
        for (std::uint32_t id = 0; id < mineOf.size(); ++id)
            if (mineOf[id] != TokenSlots::kMissing)
                take(mineOf[id], later.list(id));
    });
}

} // namespace ilvea
