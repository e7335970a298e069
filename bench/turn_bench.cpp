// One conversation turn (normalise, picture request, scoring, reply) at 10k to
// 10M generated records, through the index and, up to 1M, through the literal
// reference scoring in the same run; the activation load with the index build,
// the save, and the resident memory after activation.
//
// Names carry the size ("turn_indexed/1M/how_are_you"), so
// --benchmark_filter='/(10k|100k)/' runs only the small sizes.
// Trace lines are collected into a vector as a real trace sink would receive
// them, so their cost is part of every turn.

#include "engine/activation.h"
#include "engine/compose_reply.h"
#include "engine/normalise_input.h"
#include "engine/picture_request.h"
#include "engine/scoring.h"
#include "memory_generator.h"
#include "null_host.h"
#include "reference/literal_scoring.h"
#include "reference/score_table.h"
#include "search/searcher.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ilvea::Conversation;
using ilvea::bench::NullHost;
using Clock = std::chrono::steady_clock;

struct Size {
    std::size_t records;
    const char* label;
};
constexpr Size kSizes[] = {
    {10'000, "10k"}, {100'000, "100k"}, {1'000'000, "1M"}, {10'000'000, "10M"}};
// Beyond this the literal scoring takes many seconds a turn.
constexpr std::size_t kLiteralUpTo = 1'000'000;

struct Input {
    const char* name;
    const char* text;
};
constexpr Input kInputs[] = {
    {"what_is_your_name", "What is your name?"},
    {"how_are_you", "how are you"},
    {"who_are_you", "Who are you"},
    {"weather_today", "tell me about the weather today"},
    {"xylophone", "xylophone"},
    {"long_15_words", "i was wondering if you could tell me what you think about music and dreams"},
    {"unknown_word", "zyzzogeton"},
};

std::uint64_t seedFor(std::size_t records) {
    return 20261214u + records;
}

// A data directory per size: memory.txt generated once, the sample replacements.
const fs::path& dataDirectoryFor(std::size_t records) {
    static ilvea::bench::TemporaryDirectory root;
    static std::map<std::size_t, fs::path> made;
    auto found = made.find(records);
    if (found != made.end())
        return found->second;
    const fs::path dir = root.path() / std::to_string(records);
    fs::create_directories(dir);
    ilvea::bench::writeDialogueMemory(dir / "memory.txt", records, seedFor(records));
    fs::copy_file(fs::path(ILVEA_SAMPLE_DATA_DIR) / "replacements.txt", dir / "replacements.txt");
    return made.emplace(records, dir).first->second;
}

// The activation's data part: the files into DATA, then the index the first turn needs.
void activate(Conversation& c, const fs::path& dir) {
    fs::current_path(dir);
    ilvea::reloadFromDataFiles(c);
    c.searcher.waitUntilIdle();
}

// One activated conversation at a time; a run goes through the sizes in order.
Conversation& loadedConversation(std::size_t records) {
    static std::size_t loadedRecords = 0;
    static std::unique_ptr<Conversation> loaded;
    if (!loaded || loadedRecords != records) {
        loaded.reset();
        loaded = std::make_unique<Conversation>();
        activate(*loaded, dataDirectoryFor(records));
        loadedRecords = records;
    }
    return *loaded;
}

// The same state before every turn: a current subject and a recent history.
void startState(Conversation& c) {
    c.SUBJECTS = "s=music.sbj";
    c.TRACKSUBJECT = {"s=music.sbj", "s=bio.sbj", "", "s=weather.sbj", "s=bio.sbj", ""};
}

void indexedTurn(Conversation& c, const char* text, NullHost& host) {
    std::string INPUT = ilvea::normaliseInput(c, text);
    INPUT = ilvea::handlePictureRequest(std::move(INPUT), host);
    ilvea::scoreAndCollect(c, INPUT, host);
    benchmark::DoNotOptimize(ilvea::composeReply(c, host));
}

void literalTurn(Conversation& c, ilvea::reference::ScoreTable& SCORE, const char* text,
                 NullHost& host) {
    std::string INPUT = ilvea::normaliseInput(c, text);
    INPUT = ilvea::handlePictureRequest(std::move(INPUT), host);
    ilvea::reference::resetLoadedScores(c, SCORE);
    ilvea::reference::scoreAndCollect(c, SCORE, INPUT, host);
    benchmark::DoNotOptimize(ilvea::composeReply(c, host));
}

// Times each turn on its own, so the median and the 90th percentile of single
// turns are reported besides the mean that the benchmark library gives.
class TurnTimes {
public:
    template <typename Turn> void time(Turn&& turn) {
        const auto start = Clock::now();
        turn();
        times_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    void report(benchmark::State& state) {
        if (times_.empty())
            return;
        std::sort(times_.begin(), times_.end());
        state.counters["median_us"] = times_[times_.size() / 2];
        state.counters["p90_us"] = times_[times_.size() * 9 / 10];
    }

private:
    std::vector<double> times_;
};

void BM_TurnIndexed(benchmark::State& state, std::size_t records, Input input) {
    Conversation& c = loadedConversation(records);
    NullHost host;
    TurnTimes times;
    for (auto _ : state) {
        startState(c);
        host.lines.clear();
        times.time([&] { indexedTurn(c, input.text, host); });
    }
    times.report(state);
    state.counters["candidates"] = static_cast<double>(c.THERESULTS.size());
}

// A subject never seen before.
void BM_TurnIndexedNewSubject(benchmark::State& state, std::size_t records, Input input) {
    Conversation& c = loadedConversation(records);
    NullHost host;
    TurnTimes times;
    // Across all runs of this function: a subject seen once would be cached.
    static std::size_t fresh = 0;
    for (auto _ : state) {
        startState(c);
        c.SUBJECTS = "s=fresh" + std::to_string(fresh++) + ".sbj";
        host.lines.clear();
        times.time([&] { indexedTurn(c, input.text, host); });
    }
    times.report(state);
}

// The first turn after a load, its question hashes made as the load begins.
void BM_FirstTurnAfterLoad(benchmark::State& state, std::size_t records, Input input) {
    Conversation c;
    fs::current_path(dataDirectoryFor(records));
    ilvea::reloadFromDataFiles(c);
    NullHost host;
    TurnTimes times;
    for (auto _ : state) {
        c.searcher = ilvea::Searcher(); // as after a load
        startState(c);
        host.lines.clear();
        times.time([&] { indexedTurn(c, input.text, host); });
    }
    times.report(state);
}

void BM_TurnLiteral(benchmark::State& state, std::size_t records, Input input) {
    Conversation& c = loadedConversation(records);
    ilvea::reference::ScoreTable SCORE;
    NullHost indexed;
    NullHost literal;
    // Both must agree, or the comparison would be meaningless.
    startState(c);
    indexedTurn(c, input.text, indexed);
    const std::vector<std::string> expected = c.THERESULTS;
    startState(c);
    literalTurn(c, SCORE, input.text, literal);
    if (c.THERESULTS != expected || indexed.lines != literal.lines) {
        state.SkipWithError("literal and indexed scoring disagree");
        return;
    }
    TurnTimes times;
    for (auto _ : state) {
        startState(c);
        literal.lines.clear();
        times.time([&] { literalTurn(c, SCORE, input.text, literal); });
    }
    times.report(state);
    state.counters["candidates"] = static_cast<double>(c.THERESULTS.size());
}

struct Resident {
    std::size_t before = 0, after = 0, peak = 0;
};

// Measured in a fresh process, where nothing freed earlier can hide memory.
Resident residentAfterActivation(const fs::path& dir) {
    static std::map<fs::path, Resident> measured;
    auto found = measured.find(dir);
    if (found != measured.end())
        return found->second;
    Resident r;
    const std::string command = fs::read_symlink("/proc/self/exe").string() +
                                " --resident-after-activation " + dir.string();
    if (FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%zu %zu %zu", &r.before, &r.after, &r.peak) != 3)
            r = {};
        ::pclose(child);
    }
    return measured.emplace(dir, r).first->second;
}

void BM_Activation(benchmark::State& state, std::size_t records) {
    const fs::path& dir = dataDirectoryFor(records);
    const auto fileBytes = static_cast<double>(fs::file_size(dir / "memory.txt"));
    double loadSeconds = 0, indexSeconds = 0;
    for (auto _ : state) {
        auto c = std::make_unique<Conversation>();
        const auto start = Clock::now();
        fs::current_path(dir);
        ilvea::reloadFromDataFiles(*c);
        const auto loaded = Clock::now();
        c->searcher.waitUntilIdle();
        const auto indexed = Clock::now();
        loadSeconds += std::chrono::duration<double>(loaded - start).count();
        indexSeconds += std::chrono::duration<double>(indexed - loaded).count();
        state.PauseTiming();
        if (c->DATA.size() != records)
            state.SkipWithError("wrong record count");
        c.reset(); // freeing is not part of an activation
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = 1e3 * loadSeconds / n;
    state.counters["index_ms"] = 1e3 * indexSeconds / n;
    state.counters["file_MB"] = fileBytes / 1e6;
    const Resident r = residentAfterActivation(dir);
    if (r.after == 0) {
        state.SkipWithError("no memory figures");
        return;
    }
    const auto grown = static_cast<double>(r.after - r.before);
    state.counters["rss_bytes_per_record"] = grown / static_cast<double>(records);
    state.counters["rss_per_file"] = grown / fileBytes;
    state.counters["peak_rss_per_file"] = static_cast<double>(r.peak - r.before) / fileBytes;
}

// The whole memory written out afresh (a file that is new or was changed by
// someone else): bound by how fast the disk takes and flushes the bytes.
void BM_SaveWhole(benchmark::State& state, std::size_t records) {
    Conversation& c = loadedConversation(records);
    const fs::path target = dataDirectoryFor(records) / "saved.txt";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        ilvea::RecordFile file = c.memoryFile;
        file.save(target, c.DATA);
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    fs::remove(target);
}

// The save that follows a turn (a window switch, the hourly save, Exit): the
// memory as loaded plus the exchange just learnt.
void BM_SaveAfterTurn(benchmark::State& state, std::size_t records) {
    const fs::path dir = dataDirectoryFor(records);
    const fs::path target = dir / "learning.txt";
    fs::copy_file(dir / "memory.txt", target, fs::copy_options::overwrite_existing);
    ilvea::RecordList DATA;
    ilvea::RecordFile file;
    file.load(target, DATA);
    for (auto _ : state) {
        DATA.append("how are you today s=feelings.sbj ~ i am fine, thank you");
        file.save(target, DATA);
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    fs::remove(target);
}

void registerAll() {
    for (const Size& size : kSizes) {
        const std::string at = std::string("/") + size.label;
        const bool huge = size.records >= 1'000'000;
        auto* activation =
            benchmark::RegisterBenchmark(("activation" + at).c_str(), BM_Activation, size.records);
        // The index is built by two threads: CPU time counts both.
        activation->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        if (huge)
            activation->Iterations(1);
        auto* save =
            benchmark::RegisterBenchmark(("save_whole" + at).c_str(), BM_SaveWhole, size.records);
        save->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
        if (huge)
            save->Iterations(3);
        benchmark::RegisterBenchmark(("save_after_turn" + at).c_str(), BM_SaveAfterTurn,
                                     size.records)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        for (const Input& input : kInputs)
            benchmark::RegisterBenchmark(("turn_indexed" + at + "/" + input.name).c_str(),
                                         BM_TurnIndexed, size.records, input)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("turn_indexed_new_subject" + at + "/how_are_you").c_str(),
                                     BM_TurnIndexedNewSubject, size.records, kInputs[1])
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        for (const Input& input : {kInputs[1], kInputs[5]})
            benchmark::RegisterBenchmark(("first_turn_after_load" + at + "/" + input.name).c_str(),
                                         BM_FirstTurnAfterLoad, size.records, input)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        if (size.records > kLiteralUpTo)
            continue;
        for (const Input& input : kInputs) {
            auto* literal =
                benchmark::RegisterBenchmark(("turn_literal" + at + "/" + input.name).c_str(),
                                             BM_TurnLiteral, size.records, input);
            literal->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
            if (huge)
                literal->Iterations(1);
        }
    }
}

} // namespace

// `--resident-after-activation DIR`: activates from DIR and prints the resident set
// before and after, and its peak, in bytes. Otherwise the usual benchmark main.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--resident-after-activation") {
        Conversation c;
        ilvea::bench::printResidentAround([&] { activate(c, argv[2]); });
        return 0;
    }
    registerAll();
    return ilvea::bench::runBenchmarks(argc, argv);
}
