// Runs the indexed scoring and the literal reference side by side on memories,
// subjects, histories and inputs decoded from the fuzzer's bytes, with learning,
// re-seeding and reloading between turns, and stops at the first difference in
// trace lines, candidates, subject history or INPUT.
//
// Byte layout (readable on purpose, so a finding reads as a case):
//   sections split on 0x1D;
//   section 0: a control byte, then the memory's records split on '\n';
//   section 1: the subject history, six slots split on '\n';
//   every further section is one turn, split on '\n':
//     line 0: an action byte, then the INPUT;
//     line 1: the current subject; line 2: a record for learning or editing.
// Control byte: bits 6 and 7 both set repeat the records up to several hundred
// (so that common words have long lists of holders, the walk adds them up
// rather than merging them, and MaxScore leaves them out; larger memories, of
// several blocks and parts, are the differential tests' part), bits 0-2 shrink the loaded
// range, bits 3-4 choose how the records are walked (through the records'
// question hashes, by scanning every record, or automatically). Bit 5 makes a memory of
// several hundred records shaped like dialogue instead: questions of the given
// records' words, drawn so that the first words stand in half of them, with
// subjects and "$v" on some lines and every seventh line a given record; with bits
// 6 and 7 also set, every line of it stands ten times in a row.
// Action byte: bit 0 normalises the INPUT like the input box; bits 1-3 choose what
// happens after the turn (learn, re-seed, reload the same or an edited memory).

#include "engine/normalise_input.h"
#include "engine/scoring.h"
#include "knowledge/seed.h"
#include "reference/literal_scoring.h"
#include "reference/score_table.h"
#include "search/searcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ilvea::Conversation;

constexpr std::size_t kMaxRecords = 64;
constexpr std::size_t kRepeatedRecords = 900;
constexpr std::size_t kMaxTurns = 8;

class TraceHost : public ilvea::TurnHost {
public:
    void trace(std::string_view line) override { lines.emplace_back(line); }
    void showPicture(const std::filesystem::path&) override {}
    void showMessage(std::string_view) override {}
    void pumpMessages() override {}
    void speak(std::string_view) override {}
    void reportError(std::string_view) override {}
    std::uint32_t randomBelow(std::uint32_t) override { return 0; }

    std::vector<std::string> lines;
};

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::string_view lineOf(const std::vector<std::string_view>& lines, std::size_t k) {
    return k < lines.size() ? lines[k] : std::string_view();
}

std::string shown(std::string_view text) {
    std::string out;
    for (const char byte : text) {
        const auto u = static_cast<unsigned char>(byte);
        if (u >= 32 && u < 127 && byte != '\\') {
            out.push_back(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        }
    }
    return "\"" + out + "\"";
}

// Prints the whole case before stopping, so the finding can be read and replayed.
[[noreturn]] void differ(const char* what, const Conversation& literal, const std::string& INPUT,
                         std::size_t turn, const std::vector<std::string>& a,
                         const std::vector<std::string>& b) {
    std::fprintf(stderr, "DIFFERENCE in %s at turn %zu, INPUT %s, SUBJECTS %s, NUMOFLINES %d\n",
                 what, turn, shown(INPUT).c_str(), shown(literal.SUBJECTS).c_str(),
                 literal.NUMOFLINES);
    // A repeated memory repeats its first records: its head and tail tell it all.
    const std::size_t count = literal.DATA.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i == kMaxRecords && count > kMaxRecords + 16) {
            std::fprintf(stderr, "  ... (%zu records in all)\n", count);
            i = count - 16;
        }
        std::fprintf(stderr, "  record %zu: %s\n", i, shown(literal.DATA[i]).c_str());
    }
    for (const std::string& line : a)
        std::fprintf(stderr, "  literal: %s\n", shown(line).c_str());
    for (const std::string& line : b)
        std::fprintf(stderr, "  indexed: %s\n", shown(line).c_str());
    __builtin_trap();
}

std::vector<std::string> historyOf(const Conversation& c) {
    return {c.TRACKSUBJECT.begin(), c.TRACKSUBJECT.end()};
}

void compareTurn(Conversation& literal, ilvea::reference::ScoreTable& SCORE, Conversation& indexed,
                 const std::string& INPUT, std::size_t turn) {
    const std::vector<std::string> historyBefore = historyOf(literal);
    TraceHost a, b;
    std::string literalInput = INPUT, indexedInput = INPUT;
    literal.THERESULTS.clear();
    indexed.THERESULTS.clear();
    ilvea::reference::resetLoadedScores(literal, SCORE);
    ilvea::reference::scoreAndCollect(literal, SCORE, literalInput, a);
    ilvea::scoreAndCollect(indexed, indexedInput, b);
    if (a.lines != b.lines)
        differ("trace lines", literal, INPUT, turn, a.lines, b.lines);
    if (literal.THERESULTS != indexed.THERESULTS)
        differ("THERESULTS", literal, INPUT, turn, literal.THERESULTS, indexed.THERESULTS);
    if (literal.TRACKSUBJECT != indexed.TRACKSUBJECT)
        differ("TRACKSUBJECT (history before the turn first)", literal, INPUT, turn, historyBefore,
               historyOf(indexed));
    if (literalInput != indexedInput)
        differ("INPUT", literal, INPUT, turn, {literalInput}, {indexedInput});
}

// A memory of kRepeatedRecords lines whose questions are the given records' words,
// the first of them far more often than the others (weight 1/rank), each line
// `repeat` times in a row; every seventh line is a given record as it stands.
std::vector<std::string> zipfShaped(const std::vector<std::string_view>& records,
                                    std::size_t repeat) {
    std::vector<std::string_view> words;
    for (const std::string_view record : records)
        for (const std::string_view word : split(record, ' '))
            if (!word.empty())
                words.push_back(word);
    if (words.empty())
        words.push_back("i");
    std::vector<double> cumulative;
    double sum = 0;
    for (std::size_t r = 0; r < words.size(); ++r)
        cumulative.push_back(sum += 1.0 / static_cast<double>(r + 1));
    std::uint64_t state = 0x9e3779b97f4a7c15ull ^ words.size();
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    const auto word = [&] {
        const double u = static_cast<double>(next() % 1000000) / 1e6 * sum;
        const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), u);
        return words[std::min<std::size_t>(static_cast<std::size_t>(at - cumulative.begin()),
                                           words.size() - 1)];
    };
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < kRepeatedRecords) {
        if (lines.size() % repeat == 0) {
            if (next() % 7 == 0) {
                line = std::string(records[next() % records.size()]);
            } else {
                line.clear();
                const std::size_t n = 1 + next() % 8;
                for (std::size_t i = 0; i < n; ++i)
                    line.append(i ? " " : "").append(word());
                if (next() % 3 == 0)
                    line += next() % 2 ? " s=bio.sbj" : " s=x.sbj";
                if (next() % 25 == 0)
                    line += " $v";
                line.append(" ~ ").append(word());
            }
        }
        lines.push_back(line);
    }
    return lines;
}

void setLoadedRange(Conversation& c, std::size_t shrink) {
    const auto last =
        static_cast<std::int64_t>(c.DATA.size()) - 1 - static_cast<std::int64_t>(shrink);
    c.NUMOFLINES = static_cast<std::int32_t>(std::max<std::int64_t>(last, -1));
}

void afterTurn(unsigned action, std::string_view record, Conversation& literal,
               Conversation& indexed) {
    switch (action) {
    case 1:
    case 2:
        literal.DATA.append(record);
        indexed.DATA.append(record);
        break;
    case 3:
        ilvea::BUILDMAINDATA(literal.DATA);
        ilvea::BUILDMAINDATA(indexed.DATA);
        break;
    case 4:
    case 5: {
        // A reload: the same content, or one record edited, in a new list.
        ilvea::RecordList reloaded;
        for (std::size_t i = 0; i < literal.DATA.size(); ++i)
            reloaded.append(action == 5 && i == literal.DATA.size() / 2 ? record : literal.DATA[i]);
        literal.DATA = reloaded;
        indexed.DATA = reloaded;
        setLoadedRange(literal, 0);
        setLoadedRange(indexed, 0);
        break;
    }
    case 6:
        // Learning a record beyond the loaded range that the next turn scores too.
        literal.DATA.append(record);
        indexed.DATA.append(record);
        literal.DATA.append(record);
        indexed.DATA.append(record);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const std::vector<std::string_view> sections = split(data, '\x1d');
    if (sections.size() < 3)
        return -1;

    Conversation literal;
    const std::string_view memory = sections[0];
    const unsigned control = memory.empty() ? 0 : static_cast<unsigned char>(memory[0]);
    std::vector<std::string_view> records = split(memory.substr(memory.empty() ? 0 : 1), '\n');
    if (records.size() > kMaxRecords)
        records.resize(kMaxRecords);
    if (records.size() == 1 && records[0].empty())
        records.clear();
    if ((control & 0x20) && !records.empty()) {
        for (const std::string& line : zipfShaped(records, (control & 0xC0) == 0xC0 ? 10 : 1))
            literal.DATA.append(line);
    } else {
        const std::size_t total =
            (control & 0xC0) == 0xC0 && !records.empty() ? kRepeatedRecords : records.size();
        for (std::size_t i = 0; i < total; ++i)
            literal.DATA.append(records[i % records.size()]);
    }
    setLoadedRange(literal, control & 7);

    const std::vector<std::string_view> history = split(sections[1], '\n');
    for (std::size_t k = 0; k < literal.TRACKSUBJECT.size(); ++k)
        literal.TRACKSUBJECT[k] = lineOf(history, k);

    Conversation indexed = literal;
    // The automatic walk scans a memory this small: it is the other two here.
    constexpr ilvea::Searcher::Walk kWalks[] = {
        ilvea::Searcher::Walk::Hashes, ilvea::Searcher::Walk::Scan, ilvea::Searcher::Walk::Hashes,
        ilvea::Searcher::Walk::Automatic};
    indexed.searcher.setWalk(kWalks[(control >> 3) & 3]);
    ilvea::reference::ScoreTable SCORE;
    for (std::size_t turn = 0; turn + 2 < sections.size() && turn < kMaxTurns; ++turn) {
        const std::vector<std::string_view> lines = split(sections[turn + 2], '\n');
        const std::string_view first = lineOf(lines, 0);
        const unsigned action = first.empty() ? 0 : static_cast<unsigned char>(first[0]);
        const std::string_view text = first.substr(first.empty() ? 0 : 1);
        literal.SUBJECTS = indexed.SUBJECTS = std::string(lineOf(lines, 1));
        // Normalising leaves the reference's THERESULTS empty as the turn begins.
        const std::string INPUT =
            (action & 1) ? ilvea::normaliseInput(literal, text) : std::string(text);
        compareTurn(literal, SCORE, indexed, INPUT, turn);
        afterTurn((action >> 1) & 7, lineOf(lines, 2), literal, indexed);
    }
    return 0;
}
