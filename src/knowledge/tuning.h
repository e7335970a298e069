#pragma once
// The thresholds that were tuned by measurement, in one place. Each says why it
// is there and which benchmark measures it again; their figures belong to the
// benchmarks' output, not here.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace ilvea::tuning {

// Below this many records a second thread costs more than it saves: the load's
// line ends, the hashes' making, the walk and the scan split no smaller run.
// (bench: ilvea_bench_turn at 10k and 100k)
inline constexpr std::size_t kTwoHalvesFrom = 100000;

// Below this many records a memory is scanned on every turn: a scan is then
// cheaper than starting a thread to hash it. (bench: ilvea_bench_turn, small shapes)
inline constexpr std::size_t kHashedFrom = 8192;

// Records learnt since the hashes were made are scanned by every turn; this many
// are hashed too, as a part of their own (each part costs a fixed table).
// (bench: ilvea_bench_turn, learning sessions)
inline constexpr std::size_t kRehashedTail = 16384;

// Room made after a load for the learning of many turns, so that an append need
// not wait for the build reading the lines. (bench: ilvea_bench_store)
inline constexpr std::size_t kRoomLines = 4096;
inline constexpr std::size_t kRoomBytes = std::size_t{1} << 20;

// How long the greeting may wait for the hashes after a load: at least this
// long after the load began, never later than base + per record, capped.
// (bench: whole_process.py, greeting figures at 1M and 10M)
inline constexpr std::chrono::milliseconds kShortestHeadStart{240};
inline constexpr std::chrono::milliseconds kLatestGreetingBase{145};
inline constexpr double kLatestGreetingNanosPerRecord = 95;
inline constexpr std::chrono::milliseconds kLatestGreeting{1100};

// The walk first scores the records holding most of the input's rarest words,
// as many words as this many records hold together. (bench: ilvea_bench_shapes)
inline constexpr std::size_t kRarestHolders = 16384;

// The walk's first stretch of a half is this share of it, at least this many
// records, so that the best score found there prunes the rest early.
// (bench: ilvea_bench_shapes)
inline constexpr std::size_t kFirstStretchShare = 32;
inline constexpr std::size_t kFirstStretchAtLeast = 4096;

// From this size on, the window reads memory.txt on a thread of its own, so
// that it paints and takes keys while it loads. (bench: ilvea_bench_editor)
inline constexpr std::uintmax_t kReadMemoryAsideFrom = std::uintmax_t{16} << 20;

} // namespace ilvea::tuning
