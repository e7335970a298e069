#pragma once
// Seeded, dialogue-like memories for the benchmarks: the same bytes on every run,
// written straight to disk so that ten million records never sit in memory twice;
// and what the benchmark programs share besides (temporary directories, resident
// memory, their main).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ilvea::bench {

// Words drawn with a Zipf-like law: a few very common words ("you", "what",
// "is", "the", "i") make most of a line, a long tail of rare ones the rest.
class DialogueGenerator {
public:
    explicit DialogueGenerator(std::uint64_t seed);

    // One record "question [s=x.sbj] [p=y.jpg] [$v] [motivation] ~ answer",
    // without line break, about 84 bytes long.
    std::string record();

    // True for a word the generator can produce.
    bool inVocabulary(const std::string& word) const;

private:
    const std::string& word();

    std::mt19937_64 random_;
    std::vector<std::string> vocabulary_;
    std::vector<double> cumulative_;
};

// Writes `records` generated records, each followed by CR LF.
void writeDialogueMemory(const std::filesystem::path& path, std::size_t records,
                         std::uint64_t seed);

// A fresh directory under the system's temporary directory, removed with its content.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A "VmRSS:"-like field of /proc/self/status in bytes; 0 when missing.
std::size_t statusBytes(const char* field);

// Runs `work` and prints the resident set before and after it, and its peak, in
// bytes, on one line: what a benchmark reads from a child process.
void printResidentAround(const std::function<void()>& work);

// The usual Google Benchmark main, for the benchmarks registered so far.
int runBenchmarks(int argc, char** argv);

} // namespace ilvea::bench
