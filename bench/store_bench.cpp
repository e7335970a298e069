// Load and save of memory.txt at sizes far beyond a normal memory. The files are
// generated (seeded, so every run measures the same bytes) into a temporary
// directory that is removed at the end.

#include "knowledge/data_files.h"
#include "knowledge/record_file.h"
#include "knowledge/record_list.h"
#include "memory_generator.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// A typical record with its CR LF; a million of them make an 86 MB memory.
constexpr std::size_t kTypicalLineBytes = 86;
// Records are cut after the word that reaches the length, about two bytes beyond it.
constexpr std::size_t kLengthTarget = kTypicalLineBytes - 2 - 2;

const char* const kWords[] = {"who",   "are",   "you",   "how",     "old",    "is",   "the",
                              "world", "flat",  "i",     "am",      "ilvea",  "do",   "know",
                              "what",  "about", "bible", "of",      "course", "not",  "there",
                              "a",     "god",   "where", "live",    "with",   "love", "music",
                              "tell",  "me",    "story", "weather", "today",  "good", "night"};
const char* const kSubjects[] = {"bio", "location", "religion", "flatearth", "music", "weather"};

// One record in the usual shape: question, subject marker, " ~ ", answer.
std::string generatedRecord(std::mt19937& random, std::size_t targetBytes) {
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<std::size_t> subject(0, std::size(kSubjects) - 1);
    std::string line;
    for (int i = 0; i < 5; ++i)
        line.append(kWords[word(random)]).push_back(' ');
    line.append("s=").append(kSubjects[subject(random)]).append(".sbj ~");
    while (line.size() < targetBytes)
        line.append(" ").append(kWords[word(random)]);
    return line;
}

class BenchFiles {
public:
    BenchFiles() {
        std::string pattern = (fs::temp_directory_path() / "ilvea-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir_ = pattern;
    }
    ~BenchFiles() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // A memory file of `records` lines averaging 86 bytes, written once per size.
    const fs::path& memoryFile(std::size_t records) {
        auto found = files_.find(records);
        if (found != files_.end())
            return found->second;
        std::mt19937 random(20260101u + static_cast<unsigned>(records));
        std::uniform_int_distribution<std::size_t> length(kLengthTarget - 30, kLengthTarget + 30);
        std::string bytes;
        bytes.reserve(records * (kTypicalLineBytes + 8));
        for (std::size_t i = 0; i < records; ++i)
            bytes.append(generatedRecord(random, length(random))).append("\r\n");
        const fs::path path = dir_ / ("memory-" + std::to_string(records) + ".txt");
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return files_.emplace(records, path).first->second;
    }
    const fs::path& directory() const { return dir_; }

private:
    fs::path dir_;
    std::map<std::size_t, fs::path> files_;
};

BenchFiles& files() {
    static BenchFiles instance;
    return instance;
}

void BM_Load(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    const fs::path& path = files().memoryFile(records);
    const double fileBytes = static_cast<double>(fs::file_size(path));
    for (auto _ : state) {
        ilvea::RecordList list;
        ilvea::RecordFile().load(path, list);
        benchmark::DoNotOptimize(list.size());
        state.PauseTiming();
        if (list.size() != records)
            state.SkipWithError("wrong record count");
        list = ilvea::RecordList(); // freeing is not part of a load
        state.ResumeTiming();
    }

    // Memory is measured in a fresh process, where nothing freed earlier can hide it.
    const std::string command =
        fs::read_symlink("/proc/self/exe").string() + " --resident-after-load " + path.string();
    std::size_t before = 0, after = 0, peak = 0;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%zu %zu %zu", &before, &after, &peak) != 3)
            state.SkipWithError("no memory figures");
        ::pclose(child);
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["rss_after_load_per_file"] = static_cast<double>(after - before) / fileBytes;
    state.counters["peak_rss_per_file"] = static_cast<double>(peak - before) / fileBytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fileBytes));
}

void BM_Save(benchmark::State& state) {
    const auto records = static_cast<std::size_t>(state.range(0));
    ilvea::RecordList list;
    ilvea::RecordFile file;
    file.load(files().memoryFile(records), list);
    const fs::path target = files().directory() / "saved.txt";
    for (auto _ : state)
        file.save(target, list);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(target)));
}

// The part of a save that is ours: building the file form in memory.
void BM_Serialize(benchmark::State& state) {
    ilvea::RecordList list;
    ilvea::RecordFile file;
    file.load(files().memoryFile(static_cast<std::size_t>(state.range(0))), list);
    for (auto _ : state)
        benchmark::DoNotOptimize(file.serialize(list));
}

BENCHMARK(BM_Load)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialize)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

// `--resident-after-load FILE`: loads FILE and prints the resident set before and
// after, and its peak, in bytes. Used by BM_Load; otherwise the usual benchmark main.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--resident-after-load") {
        ilvea::RecordList list;
        ilvea::bench::printResidentAround([&] { ilvea::RecordFile().load(argv[2], list); });
        return 0;
    }
    return ilvea::bench::runBenchmarks(argc, argv);
}
