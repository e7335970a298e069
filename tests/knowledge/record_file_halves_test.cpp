// A large memory file is read in two halves at once, its lines found as each
// piece arrives. Read either way, a list must hold the same lines and save the
// same file; and what another writer does to the file after it was read must
// neither reach the lines nor cost a learnt line.

#include "knowledge/record_file.h"
#include "support/filed_list.h"
#include "support/temp_data_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace ilvea {
namespace {

using Lines = std::vector<std::string>;

// Every file is read in two halves at once while one lives.
class InTwoHalves {
public:
    InTwoHalves() : smallest_(RecordFile::setSmallestSplitFile(0)) {}
    ~InTwoHalves() { RecordFile::setSmallestSplitFile(smallest_); }
    InTwoHalves(const InTwoHalves&) = delete;
    InTwoHalves& operator=(const InTwoHalves&) = delete;

private:
    std::uint64_t smallest_;
};

test::FiledList loaded(const std::filesystem::path& path, bool inTwo) {
    std::optional<InTwoHalves> halves;
    if (inTwo)
        halves.emplace();
    test::FiledList list;
    list.load(path);
    return list;
}

// Lines of every length around a page, with every kind of line break (or LFs
// alone, as a file written on Linux has), a byte-order mark or none, and a last
// line ended or not.
std::string randomFile(std::mt19937& random) {
    const char* breaks[] = {"\r\n", "\n", "\r", "\r\n", "\r\n"};
    const bool lfAlone = random() % 4 == 0;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::string file = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t lines = 1 + random() % 300;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t length = random() % 8 == 0 ? page - 2 + random() % 5 : random() % 200;
        for (std::size_t k = 0; k < length; ++k)
            file += static_cast<char>('a' + random() % 26);
        if (i + 1 < lines || random() % 2 == 0)
            file += lfAlone ? "\n" : breaks[random() % 5];
    }
    return file;
}

// memory.txt holding `file`, read in two halves and in one: the same lines,
// mark and file form; and the learning `learnt` is appended after the file's
// bytes and saved the same way.
void expectHalvesHoldAndSaveWhatOneReadDoes(const test::TempDataDir& dir, const std::string& file,
                                            const std::string& learnt) {
    const auto memory = dir.file("memory.txt");
    dir.write("memory.txt", file);
    const test::FiledList read = loaded(memory, false);
    test::FiledList halves = loaded(memory, true);
    ASSERT_EQ(halves.toVector(), read.toVector());
    EXPECT_EQ(halves.file.hadByteOrderMark(), read.file.hadByteOrderMark());
    EXPECT_EQ(halves.serialize(), read.serialize());
    EXPECT_EQ(halves.isStoredIn(memory), read.isStoredIn(memory));

    halves.append(learnt);
    halves.append("");
    const test::FiledList copy = halves;
    halves.save(memory);
    test::FiledList expected = read;
    expected.append(learnt);
    expected.append("");
    EXPECT_EQ(dir.read("memory.txt"), expected.serialize());
    EXPECT_EQ(copy.toVector(), expected.toVector());
    EXPECT_EQ(halves.toVector(), expected.toVector());
}

TEST(RecordFileHalves, HoldAndSaveWhatOneReadDoes) {
    test::TempDataDir dir;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        expectHalvesHoldAndSaveWhatOneReadDoes(dir, randomFile(random),
                                               "learnt ~ line " + std::to_string(seed));
    }
}

// A file large enough for pieces of both halves holds what one read does, wherever the cut between
// the halves falls: in CR LF, LF or lone CR lines, or with no LF at all after the middle.
TEST(RecordFileHalves, ALargeFileCutInTwoHoldsWhatOneReadDoes) {
    test::TempDataDir dir;
    constexpr std::size_t kLarge = std::size_t{17} << 20;
    std::mt19937 random(7);
    const auto lines = [&](std::size_t bytes, const std::vector<std::string>& breaks) {
        std::string file;
        while (file.size() < bytes) {
            const std::size_t length = random() % 120;
            for (std::size_t k = 0; k < length; ++k)
                file += static_cast<char>('a' + random() % 26);
            file += breaks[random() % breaks.size()];
        }
        return file;
    };
    const std::vector<std::pair<const char*, std::string>> files = {
        {"every break", lines(kLarge, {"\r\n", "\n", "\r"})},
        {"lf alone", lines(kLarge, {"\n"})},
        {"crlf, mark, last line unended", "\xEF\xBB\xBF" + lines(kLarge, {"\r\n"}) + "end"},
        {"no lf after the middle", lines(kLarge / 4, {"\n"}) + lines(kLarge, {"\r"})},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        expectHalvesHoldAndSaveWhatOneReadDoes(dir, file, "learnt ~ line");
    }
}

// Each half is read a piece of 256 KiB at a time, the first from the end of
// the mark on, the second from the middle on: a line, or a CR LF, may straddle
// two pieces or the two halves, wherever they fall.
TEST(RecordFileHalves, LinesAcrossPiecesAndHalvesLoadLikeAnyOther) {
    test::TempDataDir dir;
    constexpr std::size_t kPiece = 256 * 1024;
    for (std::size_t shift = 0; shift < 5; ++shift) {
        for (const std::string lineBreak : {"\r\n", "\r", "\n"}) {
            for (const bool mark : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << shift << " " << testing::PrintToString(lineBreak) << " " << mark);
                Lines expected;
                std::string file = mark ? "\xEF\xBB\xBF" : "";
                for (int i = 0; i < 5; ++i) {
                    expected.push_back(std::string(kPiece - 4 + shift, static_cast<char>('a' + i)));
                    file += expected.back() + lineBreak;
                }
                expected.push_back("last");
                file += "last";
                dir.write("memory.txt", file);
                EXPECT_EQ(loaded(dir.file("memory.txt"), true).toVector(), expected);
                EXPECT_EQ(loaded(dir.file("memory.txt"), false).toVector(), expected);
            }
        }
    }
}

// A memory of `count` numbered lines, in the program's own form; `lines` gets them.
std::string numberedFile(int count, const std::string& question, Lines& lines) {
    std::string file;
    for (int i = 0; i < count; ++i) {
        lines.push_back(question + " " + std::to_string(i) + " ~ answer");
        file += lines.back() + "\r\n";
    }
    return file;
}

// The room left after the file's bytes runs out: the lines move, all of them.
TEST(RecordFileHalves, LearningBeyondTheRoomMovesEveryLine) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    Lines expected;
    dir.write("memory.txt", numberedFile(3000, "question", expected));
    test::FiledList list = loaded(memory, true);
    bool moved = false;
    list.lines.setStorageGuard([&moved](bool contentStays) { moved = contentStays; });
    const std::string learnt(64 * 1024, 'x');
    for (int i = 0; i < 400; ++i) { // 25 MiB, beyond the room of 16 MiB and an eighth
        expected.push_back(learnt + std::to_string(i));
        list.append(expected.back());
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(list.toVector(), expected);
}

// Another writer cuts memory.txt short or rewrites it in place after it was
// read: the lines stay as read, and the save keeps their file and adds the
// learning (after their lines when they only cut it short at a line's end...
// here within a line, so everything learnt since the load).
TEST(RecordFileHalves, AFileChangedAfterTheLoadDoesNotReachTheLines) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    Lines stored;
    const std::string file = numberedFile(20000, "stored question", stored);
    const std::size_t cut = file.size() / 2 + 5; // within a line
    std::string rewritten = file;
    std::replace(rewritten.begin(), rewritten.end(), 'q', 'Q');
    for (const bool inTwo : {false, true}) {
        for (const bool cutShort : {true, false}) {
            SCOPED_TRACE(testing::Message() << (inTwo ? "in two halves, " : "in one, ")
                                            << (cutShort ? "cut short" : "rewritten in place"));
            dir.write("memory.txt", file);
            test::FiledList list = loaded(memory, inTwo);
            list.append("learnt ~ before the change");
            const std::string theirs = cutShort ? file.substr(0, cut) : rewritten;
            if (cutShort)
                ASSERT_EQ(::truncate(memory.c_str(), static_cast<off_t>(cut)), 0);
            else
                dir.write("memory.txt", rewritten); // same size, same inode
            // A file's times change only every few milliseconds: as if it had been
            // written a moment later, as a program reading it first would.
            std::filesystem::last_write_time(memory, std::filesystem::last_write_time(memory) +
                                                         std::chrono::seconds(1));

            Lines expected = stored;
            expected.push_back("learnt ~ before the change");
            EXPECT_EQ(list.toVector(), expected);
            EXPECT_FALSE(list.isStoredIn(memory));

            list.append("learnt ~ after the change");
            EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
            EXPECT_EQ(dir.read("memory.txt"), theirs + (cutShort ? "\r\n" : "") +
                                                  "learnt ~ before the change\r\nlearnt ~ after "
                                                  "the change\r\n");
        }
    }
}

} // namespace
} // namespace ilvea
