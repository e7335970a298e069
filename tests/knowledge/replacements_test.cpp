#include "knowledge/replacements.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

struct SplitCase {
    const char* line;
    const char* left;
    const char* right;
};

TEST(Replacements, SplitsAtTheFirstSpacedEqualsSignByBytes) {
    const SplitCase cases[] = {
        {"u = you", "u", "you"},
        {"a = b = c", "a", "b = c"},
        {" = x", "", "x"},
        {" = ", "", ""},
        {"x = ", "x", ""},
        {"abcde", "", "cde"}, // no " = ": the line without its first two bytes
        {"abc", "", "c"},
        {"ab", "", ""},
        {"=", "", ""},
        {"", "", ""},
        {"a=b", "", "b"},
        {"\xC3\xA4 = \xC3\xB6", "\xC3\xA4", "\xC3\xB6"},
        {"\xC3\xA4\xC3\xB6", "", "\xC3\xB6"}, // bytes, not characters
        {"  a  =  b  ", "  a ", " b  "},
    };
    for (const auto& c : cases) {
        const ReplacementPair pair = splitReplacementLine(c.line);
        EXPECT_EQ(pair.left, c.left) << c.line;
        EXPECT_EQ(pair.right, c.right) << c.line;
    }
}

} // namespace
} // namespace ilvea
