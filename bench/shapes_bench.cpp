// Turns with random inputs on memories of several shapes (Zipf-like, Zipf with
// every line ten times, mostly unique words, the dialogue generator's) at 100k
// and 1M records, and 10M when ILVEA_BENCH_10M=1 is set (it needs several GB and
// minutes). Each benchmark loads its memory as an activation does, plays one
// seeded sequence of inputs and reports single-turn percentiles: the first two
// turns after the load apart (both come right after it, while the question
// hashes are made aside), the time from the load to them being ready, and the
// later ones as p50/p90/p99/max. Up to 1M, some of the turns are also played
// through the literal reference scoring, which must give the same results, and
// its times are reported beside. Every turn learns a record as the program does
// (the input and the reply). A table of all rows is printed at the end.

#include "engine/activation.h"
#include "engine/compose_reply.h"
#include "engine/normalise_input.h"
#include "engine/picture_request.h"
#include "engine/scoring.h"
#include "knowledge/record_file.h"
#include "knowledge/record_list.h"
#include "knowledge/text.h"
#include "memory_generator.h"
#include "memory_shapes.h"
#include "null_host.h"
#include "reference/literal_scoring.h"
#include "reference/score_table.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ilvea::Conversation;
using ilvea::bench::MemoryShape;
using ilvea::bench::NullHost;
using Clock = std::chrono::steady_clock;

struct Size {
    std::size_t records;
    const char* label;
    std::size_t turns;        // steady turns timed through the index
    std::size_t literalTurns; // of those, also played through the literal scoring
};
constexpr Size kSizes[] = {
    {100'000, "100k", 1000, 40}, {1'000'000, "1M", 400, 8}, {10'000'000, "10M", 200, 0}};
// Inputs that were slow on memories whose commonest words stand in half the
// questions: one very common word, and common words with a rare or unknown one.
constexpr const char* kHardInputs[] = {"i",
                                       "you",
                                       "the",
                                       "i you",
                                       "sad are i is",
                                       "where he mososo",
                                       "you i have i",
                                       "what is the",
                                       "i you the is a to"};
constexpr MemoryShape kShapes[] = {MemoryShape::Zipf, MemoryShape::ZipfRepeated,
                                   MemoryShape::Unique, MemoryShape::Dialogue, MemoryShape::Hubs};

// One memory on disk at a time: ten million records of four shapes would not fit
// comfortably in a temporary directory.
class MemoryFile {
public:
    const fs::path& directory(MemoryShape shape, std::size_t records) {
        if (made_ && shape_ == shape && records_ == records)
            return dir_;
        root_.reset();
        root_ = std::make_unique<ilvea::bench::TemporaryDirectory>();
        dir_ = root_->path();
        ilvea::bench::writeShapedMemory(dir_ / "memory.txt", shape, records,
                                        20261214u + records + static_cast<unsigned>(shape));
        fs::copy_file(fs::path(ILVEA_SAMPLE_DATA_DIR) / "replacements.txt",
                      dir_ / "replacements.txt");
        made_ = true;
        shape_ = shape;
        records_ = records;
        return dir_;
    }

private:
    std::unique_ptr<ilvea::bench::TemporaryDirectory> root_;
    fs::path dir_;
    bool made_ = false;
    MemoryShape shape_ = MemoryShape::Zipf;
    std::size_t records_ = 0;
};

MemoryFile& memoryFile() {
    static MemoryFile file;
    return file;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time: what a turn costs whatever else the machine runs.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Returns what the turn learns: the input and the reply as one record.
std::string indexedTurn(Conversation& c, const std::string& text, NullHost& host) {
    std::string INPUT = ilvea::normaliseInput(c, text);
    INPUT = ilvea::handlePictureRequest(std::move(INPUT), host);
    ilvea::scoreAndCollect(c, INPUT, host);
    benchmark::DoNotOptimize(ilvea::composeReply(c, host));
    return ilvea::trim(INPUT) + " ~ " + ilvea::trim(c.MYRESULT);
}

void literalTurn(Conversation& c, ilvea::reference::ScoreTable& SCORE, const std::string& text,
                 NullHost& host) {
    std::string INPUT = ilvea::normaliseInput(c, text);
    INPUT = ilvea::handlePictureRequest(std::move(INPUT), host);
    ilvea::reference::resetLoadedScores(c, SCORE);
    ilvea::reference::scoreAndCollect(c, SCORE, INPUT, host);
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

struct Row {
    std::string name;
    double first = 0, second = 0, p50 = 0, p90 = 0, p99 = 0, max = 0;
    double load = 0, indexReady = 0;
    double literalP50 = 0, literalMax = 0;
    std::size_t turns = 0, literalTurns = 0;
    double candidates = 0;
    double residentPerFile = 0;
    double hardP50 = 0, hardMax = 0;
    double cpuP50 = 0, cpuP99 = 0, cpuMax = 0;
    std::string slowestHard;
};

std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

void BM_RandomTurns(benchmark::State& state, MemoryShape shape, Size size) {
    Row row;
    row.name = std::string(ilvea::bench::shapeName(shape)) + "/" + size.label;
    for (auto _ : state) {
        const fs::path& dir = memoryFile().directory(shape, size.records);
        const std::size_t residentBefore = ilvea::bench::statusBytes("VmRSS:");
        auto c = std::make_unique<Conversation>();
        fs::current_path(dir);
        const auto loadStart = Clock::now();
        ilvea::reloadFromDataFiles(*c);
        row.load = msSince(loadStart);
        const auto loaded = Clock::now();

        ilvea::bench::InputDrawer drawer(0xbe7c4 + size.records);
        const auto draw = [&] {
            return drawer.draw(c->DATA.size(), [&](std::size_t i) { return c->DATA[i]; });
        };
        NullHost host;
        ilvea::reference::ScoreTable SCORE;
        std::vector<double> times;
        std::vector<double> cpuTimes;
        std::vector<double> literalTimes;
        double candidates = 0;
        // ILVEA_BENCH_SLOWEST=1 prints the slowest turns' inputs.
        const bool showSlow = std::getenv("ILVEA_BENCH_SLOWEST") != nullptr;
        std::vector<std::pair<double, std::string>> slow;
        // ILVEA_BENCH_LITERAL=0 leaves the literal scoring out (for profiling).
        const char* literalWanted = std::getenv("ILVEA_BENCH_LITERAL");
        const bool literalOn = !(literalWanted && std::string(literalWanted) == "0");
        const std::size_t literalEvery =
            size.literalTurns == 0 || !literalOn
                ? 0
                : std::max<std::size_t>(1, size.turns / size.literalTurns);
        // Each turn learns a record, as the program does: the next turn's index
        // takes it in.
        std::string learnt;
        for (std::size_t turn = 0; turn < size.turns + 2; ++turn) {
            if (!learnt.empty())
                c->DATA.append(learnt);
            const std::string text = draw();
            const std::string subjectBefore = c->SUBJECTS;
            const auto historyBefore = c->TRACKSUBJECT;
            host.lines.clear();
            const double cpuStart = cpuMs();
            const auto start = Clock::now();
            learnt = indexedTurn(*c, text, host);
            const double ms = msSince(start);
            if (turn >= 2)
                cpuTimes.push_back(cpuMs() - cpuStart);
            if (turn == 0) {
                row.first = ms;
            } else if (turn == 1) {
                row.second = ms;
                // The later turns are those after the index is ready.
                c->searcher.waitUntilIdle();
                row.indexReady = msSince(loaded);
            } else
                times.push_back(ms);
            if (turn >= 2 && showSlow) {
                // The same turn again: a first-time cost shows as a fast second time.
                // The replay leaves the state and trace as the turn left them, for
                // the literal check below.
                const std::string subjectAfter = c->SUBJECTS;
                const auto historyAfter = c->TRACKSUBJECT;
                const std::vector<std::string> linesAfter = host.lines;
                c->SUBJECTS = subjectBefore;
                c->TRACKSUBJECT = historyBefore;
                const double again = cpuMs();
                indexedTurn(*c, text, host);
                const double againMs = cpuMs() - again;
                c->SUBJECTS = subjectAfter;
                c->TRACKSUBJECT = historyAfter;
                host.lines = linesAfter;
                slow.push_back({cpuTimes.back(), text + " [" + subjectBefore + "] -> " +
                                                     std::to_string(c->THERESULTS.size()) +
                                                     ", again " + std::to_string(againMs)});
            }
            candidates += static_cast<double>(c->THERESULTS.size());

            const std::size_t steady = turn - 2;
            if (turn < 2 || literalEvery == 0 || steady % literalEvery != 0 ||
                literalTimes.size() >= size.literalTurns)
                continue;
            // The same turn again from the same state, the literal way.
            const std::vector<std::string> results = c->THERESULTS;
            const std::vector<std::string> traces = host.lines;
            const std::string subjectAfter = c->SUBJECTS;
            const auto historyAfter = c->TRACKSUBJECT;
            c->SUBJECTS = subjectBefore;
            c->TRACKSUBJECT = historyBefore;
            NullHost literal;
            const auto literalStart = Clock::now();
            literalTurn(*c, SCORE, text, literal);
            literalTimes.push_back(msSince(literalStart));
            if (c->THERESULTS != results || literal.lines != traces ||
                c->TRACKSUBJECT != historyAfter) {
                state.SkipWithError(
                    ("literal and indexed scoring disagree on '" + text + "'").c_str());
                return;
            }
            c->SUBJECTS = subjectAfter;
        }
        // The hard inputs, each a few times, after the random ones.
        std::vector<double> hardTimes;
        double slowest = 0;
        for (int round = 0; round < 3; ++round)
            for (const char* text : kHardInputs) {
                host.lines.clear();
                const auto start = Clock::now();
                indexedTurn(*c, text, host);
                hardTimes.push_back(msSince(start));
                if (hardTimes.back() > slowest) {
                    slowest = hardTimes.back();
                    row.slowestHard = text;
                }
            }
        std::sort(hardTimes.begin(), hardTimes.end());
        row.hardP50 = percentile(hardTimes, 0.5);
        row.hardMax = hardTimes.back();
        const auto fileBytes = static_cast<double>(fs::file_size(dir / "memory.txt"));
        // Signed: the heap may give back more than this memory took.
        row.residentPerFile = (static_cast<double>(ilvea::bench::statusBytes("VmRSS:")) -
                               static_cast<double>(residentBefore)) /
                              fileBytes;
        std::sort(slow.rbegin(), slow.rend());
        for (std::size_t k = 0; k < slow.size() && k < 8; ++k)
            std::fprintf(stderr, "%s slow: %.3f ms '%s'\n", row.name.c_str(), slow[k].first,
                         slow[k].second.c_str());
        std::sort(times.begin(), times.end());
        std::sort(literalTimes.begin(), literalTimes.end());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        row.cpuP50 = percentile(cpuTimes, 0.5);
        row.cpuP99 = percentile(cpuTimes, 0.99);
        row.cpuMax = cpuTimes.empty() ? 0 : cpuTimes.back();
        row.p50 = percentile(times, 0.5);
        row.p90 = percentile(times, 0.9);
        row.p99 = percentile(times, 0.99);
        row.max = times.empty() ? 0 : times.back();
        row.turns = times.size();
        row.literalP50 = percentile(literalTimes, 0.5);
        row.literalMax = literalTimes.empty() ? 0 : literalTimes.back();
        row.literalTurns = literalTimes.size();
        row.candidates = candidates / static_cast<double>(size.turns + 2);
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = row.first;
    state.counters["second_ms"] = row.second;
    state.counters["load_ms"] = row.load;
    state.counters["index_ready_ms"] = row.indexReady;
    state.counters["p50_ms"] = row.p50;
    state.counters["p90_ms"] = row.p90;
    state.counters["p99_ms"] = row.p99;
    state.counters["max_ms"] = row.max;
    state.counters["literal_p50_ms"] = row.literalP50;
    state.counters["literal_max_ms"] = row.literalMax;
    state.counters["candidates"] = row.candidates;
    state.counters["cpu_p50_ms"] = row.cpuP50;
    state.counters["cpu_p99_ms"] = row.cpuP99;
    state.counters["cpu_max_ms"] = row.cpuMax;
    state.counters["hard_p50_ms"] = row.hardP50;
    state.counters["hard_max_ms"] = row.hardMax;
    state.counters["rss_per_file"] = row.residentPerFile;
    rows().push_back(row);
}

void printTable() {
    if (rows().empty())
        return;
    std::printf(
        "\n%-16s %6s %8s %8s %8s %8s %7s %7s %7s %7s %7s %7s %7s %8s %8s %5s %5s %8s %8s  %s\n",
        "shape/size", "turns", "load", "ready", "first", "second", "p50", "p90", "p99", "max",
        "cpu_p50", "cpu_p99", "cpu_max", "lit_p50", "lit_max", "lit_n", "rss/f", "hard_p50",
        "hard_max", "slowest hard input");
    for (const Row& r : rows())
        std::printf("%-16s %6zu %8.1f %8.1f %8.1f %8.1f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f %7.3f "
                    "%8.1f %8.1f "
                    "%5zu %5.2f %8.3f %8.3f  %s\n",
                    r.name.c_str(), r.turns, r.load, r.indexReady, r.first, r.second, r.p50, r.p90,
                    r.p99, r.max, r.cpuP50, r.cpuP99, r.cpuMax, r.literalP50, r.literalMax,
                    r.literalTurns, r.residentPerFile, r.hardP50, r.hardMax, r.slowestHard.c_str());
    std::printf("(milliseconds per turn, wall clock unless cpu_ = the process's CPU time; lit = "
                "the literal reference on a sample of the same turns; ready = load to index built "
                "aside; hard = the hard inputs, "
                "wall; rss/f = resident growth over the file size)\n");
}

void registerAll() {
    const char* huge = std::getenv("ILVEA_BENCH_10M");
    for (const Size& size : kSizes) {
        if (size.records >= 10'000'000 && !(huge && std::string(huge) == "1"))
            continue;
        for (const MemoryShape shape : kShapes)
            benchmark::RegisterBenchmark(
                (std::string("random_turns/") + ilvea::bench::shapeName(shape) + "/" + size.label)
                    .c_str(),
                BM_RandomTurns, shape, size)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

MemoryShape shapeNamed(const std::string& name) {
    for (const MemoryShape s : kShapes)
        if (name == ilvea::bench::shapeName(s))
            return s;
    throw std::invalid_argument("no memory shape " + name);
}

// `--repeat SHAPE RECORDS SUBJECT TEXT COUNT`: one input COUNT times after the
// first two turns, with the CPU time of each printed; for profiling one case.
int repeatOne(char** argv) {
    const MemoryShape shape = shapeNamed(argv[2]);
    const auto records = static_cast<std::size_t>(std::stoull(argv[3]));
    const fs::path& dir = memoryFile().directory(shape, records);
    const double fileMB = static_cast<double>(fs::file_size(dir / "memory.txt")) / 1e6;
    const auto residentMB = [] {
        return static_cast<double>(ilvea::bench::statusBytes("VmRSS:")) / 1e6;
    };
    const double start = residentMB();
    Conversation c;
    fs::current_path(dir);
    ilvea::reloadFromDataFiles(c);
    const double loaded = residentMB();
    NullHost host;
    for (int turn = 0; turn < 2; ++turn) {
        const double turnStart = cpuMs();
        indexedTurn(c, "hello", host);
        std::printf("turn %d: %.1f ms CPU\n", turn + 1, cpuMs() - turnStart);
    }
    const auto buildWait = Clock::now();
    c.searcher.waitUntilIdle();
    std::printf("index ready %.1f ms after the second turn\n", msSince(buildWait));
    const struct mallinfo2 heap = mallinfo2();
    std::printf("file %.1f MB; resident %.1f MB at start, +%.1f MB loaded, +%.1f MB indexed, "
                "peak %.1f MB; heap %.1f MB in use, %.1f MB free, %.1f MB mapped\n",
                fileMB, start, loaded - start, residentMB() - loaded,
                static_cast<double>(ilvea::bench::statusBytes("VmHWM:")) / 1e6,
                static_cast<double>(heap.uordblks) / 1e6, static_cast<double>(heap.fordblks) / 1e6,
                static_cast<double>(heap.hblkhd) / 1e6);
    for (int k = 0; k < std::stoi(argv[6]); ++k) {
        c.SUBJECTS = argv[4];
        host.lines.clear();
        const double start = cpuMs();
        indexedTurn(c, argv[5], host);
        std::printf("%.3f ms, %zu results\n", cpuMs() - start, host.lines.size());
    }
    return 0;
}

// `--write SHAPE RECORDS DIR INPUTS SEED`: the memory the benchmark uses for SHAPE
// and RECORDS as DIR/memory.txt (with the sample replacements.txt), and INPUTS
// random inputs drawn as the benchmark draws them with SEED, one a line on
// standard output: for timing the whole program on the same data.
int writeForWholeProcess(char** argv) {
    const MemoryShape shape = shapeNamed(argv[2]);
    const auto records = static_cast<std::size_t>(std::stoull(argv[3]));
    const fs::path dir = argv[4];
    fs::create_directories(dir);
    ilvea::bench::writeShapedMemory(dir / "memory.txt", shape, records,
                                    20261214u + records + static_cast<unsigned>(shape));
    fs::copy_file(fs::path(ILVEA_SAMPLE_DATA_DIR) / "replacements.txt", dir / "replacements.txt",
                  fs::copy_options::overwrite_existing);
    ilvea::RecordList data;
    ilvea::RecordFile().load(dir / "memory.txt", data);
    ilvea::bench::InputDrawer drawer(std::stoull(argv[6]));
    for (int k = 0; k < std::stoi(argv[5]); ++k)
        std::printf("%s\n",
                    drawer.draw(data.size(), [&](std::size_t i) { return data[i]; }).c_str());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == "--repeat")
        return repeatOne(argv);
    if (argc == 7 && std::string(argv[1]) == "--write")
        return writeForWholeProcess(argv);
    registerAll();
    const int status = ilvea::bench::runBenchmarks(argc, argv);
    printTable();
    return status;
}
