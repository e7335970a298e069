#include "knowledge/text.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

TEST(Text, TrimRemovesControlAndSpaceBytesOnlyAtTheEnds) {
    EXPECT_EQ(trim(" \t\r\n a \t b \x01\x1f "), "a \t b");
    EXPECT_EQ(trim("   "), "");
    // Bytes of non-ASCII characters are above 32 and stay.
    EXPECT_EQ(trim("\xc3\x84pfel\xc2\xa0"), "\xc3\x84pfel\xc2\xa0");
}

struct ReplaceCase {
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
};

TEST(Text, ReplaceAllScansLeftToRightWithoutRescanningInsertedText) {
    const ReplaceCase cases[] = {
        {"aaa", "aa", "b", "ba"},   // non-overlapping
        {"abc", "b", "bb", "abbc"}, // inserted text not searched again
        {"hello  there", "  ", " ", "hello there"},
        {"a   b", "  ", " ", "a  b"},     // a single pass: three spaces become two
        {"a    b", "  ", " ", "a  b"},    // four become two
        {"abc", "", "x", "abc"},          // empty search text changes nothing
        {"Abc abc", "abc", "x", "Abc x"}, // case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
}

TEST(Text, ContainsAndPositionTreatTheEmptyTextAsAbsent) {
    EXPECT_FALSE(contains("abc", ""));
    EXPECT_TRUE(contains("abc", "bc"));
    EXPECT_FALSE(contains("abc", "B"));
    EXPECT_EQ(position("abcabc", "bc"), 2u);
    EXPECT_EQ(position("abc", "x"), 0u);
    EXPECT_EQ(position("abc", ""), 0u);
}

TEST(Text, LowerAsciiChangesOnlyAToZ) {
    EXPECT_EQ(lowerAscii("HeLLo \xc3\x84PFEL"), "hello \xc3\x84pfel");
}

} // namespace
} // namespace ilvea
