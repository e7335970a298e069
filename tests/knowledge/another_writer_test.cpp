// Whether a file is what the program knew of it with only another writer's
// bytes after: told from the bytes, not the file's size or times.

#include "knowledge/another_writer.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>
#include <string>

namespace ilvea {
namespace {

// Known bytes given as a plain string, compared byte for byte.
class Bytes final : public KnownBytes {
public:
    explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool take(std::string_view block) override {
        same_ = same_ && bytes_.compare(taken_, block.size(), block) == 0;
        taken_ += block.size();
        return same_;
    }
    bool same() const override { return same_ && taken_ == bytes_.size(); }

private:
    std::string bytes_;
    std::size_t taken_ = 0;
    bool same_ = true;
};

TEST(AnotherWriter, OnlyBytesAddedAfterTheKnownOnesCountAsAddedTo) {
    test::TempDataDir dir;
    const std::string known = "a ~ b\r\nc ~ d\r\n";
    // Larger than one block, so that the comparison goes block by block.
    const std::string large(KnownBytes::kBlock + 77, 'x');
    const struct {
        const char* name;
        std::string known;
        std::string file;
        bool onlyAddedTo;
    } cases[] = {
        {"unchanged", known, known, true},
        {"lines appended", known, known + "e ~ f\r\n", true},
        {"appended without a line end", known, known + "e ~ f", true},
        {"cut short", known, known.substr(0, 5), false},
        {"cut to nothing", known, "", false},
        {"one byte changed within", known, "a ~ B\r\nc ~ d\r\ne ~ f\r\n", false},
        {"nothing known, nothing there", "", "", true},
        {"nothing known", "", "e ~ f\r\n", true},
        {"large, appended", large, large + "e ~ f\r\n", true},
        {"large, changed in the second block", large, large.substr(0, large.size() - 1) + "y\r\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("memory.txt", c.file);
        Bytes bytes(c.known);
        const std::optional<FileNow> now = fileNowAgainst(dir.file("memory.txt"), &bytes, true);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->onlyAddedTo, c.onlyAddedTo);
        EXPECT_EQ(now->file.size, c.file.size());
        EXPECT_EQ(now->last, c.file.empty() ? '\0' : c.file.back());
        EXPECT_EQ(now->head, c.file.substr(0, 4096));
        EXPECT_EQ(now->added, c.onlyAddedTo ? c.file.substr(c.known.size()) : "");
    }
}

TEST(AnotherWriter, WithoutKnownBytesTheFileIsOnlyDescribed) {
    test::TempDataDir dir;
    dir.write("memory.txt", "\xEF\xBB\xBFq ~ r");
    const std::optional<FileNow> now = fileNowAgainst(dir.file("memory.txt"), nullptr, true);
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->onlyAddedTo);
    EXPECT_EQ(now->head, "\xEF\xBB\xBFq ~ r");
    EXPECT_EQ(now->last, 'r');
    EXPECT_EQ(now->added, "");
}

} // namespace
} // namespace ilvea
