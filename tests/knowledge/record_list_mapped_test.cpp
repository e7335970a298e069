// A large memory file is loaded as its own pages (mapped, not read) and copied
// into the program's memory later. Loaded either way, a list must hold the same
// lines and save the same file; and another writer who cuts the file short
// while its pages are still in use must neither end the program nor cost a
// learnt line.

#include "knowledge/record_list.h"
#include "support/filed_list.h"
#include "support/temp_data_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace ilvea {
namespace {

using Lines = std::vector<std::string>;

// Every file is mapped while one lives, and its pages are copied or not.
class Mapped {
public:
    explicit Mapped(bool copying = true)
        : smallest_(RecordFile::setSmallestMappedFile(0)),
          copying_(TextBuffer::setCopyingFilePages(copying)) {}
    ~Mapped() {
        RecordFile::setSmallestMappedFile(smallest_);
        TextBuffer::setCopyingFilePages(copying_);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;

private:
    std::uint64_t smallest_;
    bool copying_;
};

test::FiledList loaded(const std::filesystem::path& path, bool mapped) {
    std::optional<Mapped> mapping;
    if (mapped)
        mapping.emplace();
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

// memory.txt holding `file`, loaded as its own pages and read: the same lines,
// mark and file form; and the learning `learnt` is appended after the file's
// bytes and saved the same way, before and after the pages are copied.
void expectMappedHoldsAndSavesWhatReadDoes(const test::TempDataDir& dir, const std::string& file,
                                           const std::string& learnt) {
    const auto memory = dir.file("memory.txt");
    dir.write("memory.txt", file);
    const test::FiledList read = loaded(memory, false);
    test::FiledList mapped = loaded(memory, true);
    ASSERT_EQ(mapped.toVector(), read.toVector());
    EXPECT_EQ(mapped.file.hadByteOrderMark(), read.file.hadByteOrderMark());
    EXPECT_EQ(mapped.serialize(), read.serialize());
    EXPECT_EQ(mapped.isStoredIn(memory), read.isStoredIn(memory));

    mapped.append(learnt);
    mapped.append("");
    const test::FiledList copy = mapped;
    mapped.save(memory);
    test::FiledList expected = read;
    expected.append(learnt);
    expected.append("");
    EXPECT_EQ(dir.read("memory.txt"), expected.serialize());
    EXPECT_EQ(copy.toVector(), expected.toVector());
    mapped.lines.waitForOwnCopies();
    EXPECT_FALSE(mapped.lines.holdsFilePages());
    EXPECT_EQ(mapped.toVector(), expected.toVector());
}

TEST(RecordListMapped, HoldsAndSavesWhatAReadListDoes) {
    test::TempDataDir dir;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        expectMappedHoldsAndSavesWhatReadDoes(dir, randomFile(random),
                                              "learnt ~ line " + std::to_string(seed));
    }
}

// A file large enough to have its line ends found in two halves at once holds
// what a read one does, wherever the cut between the halves falls: in CR LF, LF
// or lone CR lines, or with no LF at all after the middle.
TEST(RecordListMapped, ALargeFileCutInTwoHoldsWhatAReadListDoes) {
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
        expectMappedHoldsAndSavesWhatReadDoes(dir, file, "learnt ~ line");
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
TEST(RecordListMapped, LearningBeyondTheRoomMovesEveryLine) {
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

// The other writer cuts memory.txt short in place while the list still reads
// the file's pages: what was cut off reads as zeros, and the save keeps their
// file and adds the learning.
TEST(RecordListMapped, AFileCutShortUnderItsPagesCostsNothingLearnt) {
    test::TempDataDir dir;
    const auto memory = dir.file("memory.txt");
    Lines stored;
    const std::string file = numberedFile(20000, "stored question", stored);
    const std::size_t cut = file.size() / 2 + 5; // within a line
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "after the pages were copied" : "while the pages are the file's");
        dir.write("memory.txt", file);
        test::FiledList list;
        {
            const Mapped mapping(copied);
            list.load(memory);
        }
        if (copied)
            list.lines.waitForOwnCopies();
        EXPECT_EQ(list.lines.holdsFilePages(), !copied);
        list.append("learnt ~ before the cut");

        ASSERT_EQ(::truncate(memory.c_str(), static_cast<off_t>(cut)), 0);
        // Every line reads, each byte as it was or, where it was cut off, as zero.
        const Lines now = list.toVector();
        ASSERT_EQ(now.size(), stored.size() + 1);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            ASSERT_EQ(now[i].size(), stored[i].size()) << i;
            for (std::size_t k = 0; k < now[i].size(); ++k)
                ASSERT_TRUE(now[i][k] == stored[i][k] || now[i][k] == '\0') << i << " " << k;
            changed += now[i] != stored[i];
        }
        if (copied)
            EXPECT_EQ(changed, 0u);
        else
            EXPECT_GT(changed, stored.size() / 3);
        EXPECT_EQ(now.back(), "learnt ~ before the cut");

        list.append("learnt ~ after the cut");
        EXPECT_EQ(list.save(memory), RecordFile::SaveOutcome::Merged);
        EXPECT_EQ(dir.read("memory.txt"), file.substr(0, cut) +
                                              "\r\nlearnt ~ before the cut\r\nlearnt ~ after "
                                              "the cut\r\n");
    }
}

} // namespace
} // namespace ilvea
