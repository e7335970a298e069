// The question hashes of a whole memory, which the first turn after the load of
// a large memory waits for, on each memory shape at 1M records (10M with
// ILVEA_BENCH_10M=1). They are made on the two halves of the records at once,
// as after a load; each iteration makes them afresh from the loaded records.

#include "knowledge/record_file.h"
#include "knowledge/record_list.h"
#include "memory_generator.h"
#include "memory_shapes.h"
#include "search/question_hashes.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using ilvea::bench::MemoryShape;

constexpr MemoryShape kShapes[] = {MemoryShape::Zipf, MemoryShape::ZipfRepeated,
                                   MemoryShape::Unique, MemoryShape::Dialogue, MemoryShape::Hubs};

// One loaded memory at a time, kept while its benchmarks run.
const ilvea::RecordList& memory(MemoryShape shape, std::size_t records) {
    static std::unique_ptr<ilvea::RecordList> data;
    static MemoryShape loadedShape = MemoryShape::Zipf;
    static std::size_t loadedRecords = 0;
    if (!data || loadedShape != shape || loadedRecords != records) {
        data.reset();
        const ilvea::bench::TemporaryDirectory dir;
        ilvea::bench::writeShapedMemory(dir.path() / "memory.txt", shape, records,
                                        20261214u + records + static_cast<unsigned>(shape));
        data = std::make_unique<ilvea::RecordList>();
        ilvea::RecordFile().load(dir.path() / "memory.txt", *data);
        loadedShape = shape;
        loadedRecords = records;
    }
    return *data;
}

void BM_MakeHashes(benchmark::State& state, MemoryShape shape, std::size_t records) {
    const ilvea::RecordList& data = memory(shape, records);
    const std::atomic<bool> never{false};
    for (auto _ : state) {
        ilvea::QuestionHashes hashes;
        benchmark::DoNotOptimize(hashes.build(data.span(), never));
        state.PauseTiming();
        hashes = ilvea::QuestionHashes();
        state.ResumeTiming();
    }
    state.counters["ns_per_record"] = benchmark::Counter(
        static_cast<double>(records),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
    const char* huge = std::getenv("ILVEA_BENCH_10M");
    const bool tenMillion = huge && std::string(huge) == "1";
    for (const std::size_t records : {std::size_t{1'000'000}, std::size_t{10'000'000}}) {
        if (records == 10'000'000 && !tenMillion)
            continue;
        const std::string size = records == 1'000'000 ? "1M" : "10M";
        for (const MemoryShape shape : kShapes) {
            const std::string at = std::string("/") + ilvea::bench::shapeName(shape) + "/" + size;
            benchmark::RegisterBenchmark(("make_hashes" + at).c_str(), BM_MakeHashes, shape,
                                         records)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    return ilvea::bench::runBenchmarks(argc, argv);
}
