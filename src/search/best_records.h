#pragma once
// What a walk finds: the best score and the records that reach it.

#include <cstdint>
#include <vector>

namespace ilvea {

// The best score seen so far (at least 1) and the records that reach it, in the
// order they were considered.
struct BestRecords {
    std::int32_t best = 1;
    std::vector<std::uint32_t> records;

    void consider(std::uint32_t record, std::int32_t score) {
        if (score > best) {
            best = score;
            records.clear();
        }
        if (score == best)
            records.push_back(record);
    }

    // Looks from now on only for records reaching `score`, which some record of
    // the whole run is known to reach: those below it are dropped.
    void raiseTo(std::int32_t score) {
        if (score > best) {
            best = score;
            records.clear();
        }
    }

    // Adds the best records of a later run of records to those of the runs before.
    void absorb(const BestRecords& later) {
        if (later.best > best) {
            best = later.best;
            records.clear();
        }
        if (later.best == best)
            records.insert(records.end(), later.records.begin(), later.records.end());
    }
};

} // namespace ilvea
