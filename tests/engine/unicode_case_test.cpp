#include "engine/unicode_case.h"

#include <gtest/gtest.h>

namespace ilvea {
namespace {

struct CaseMapping {
    const char* input;
    const char* expected;
};

TEST(UnicodeCase, UpperFirstMapsOnlyTheFirstCodePoint) {
    const CaseMapping cases[] = {
        {"", ""},
        {"abc def", "Abc def"},
        {"ärger", "Ärger"},
        {"ßa", "SSa"},
        {"\xC7\x86x", "\xC7\x84x"}, // dž becomes DŽ
        {"i am", "I am"},           // root locale: no Turkish dotted capital I
        {"1abc", "1abc"},           // nothing to upper-case
        {"éCOLE ÄÖÜ", "ÉCOLE ÄÖÜ"}, // the rest is never touched
        {"é\xFF", "É\xFF"},         // invalid bytes after the first code point stay
        {"\xFF"
         "abc",
         "\xFF"
         "abc"},                  // an invalid first byte stays as it is
        {"\xC3", "\xC3"},         // truncated sequence
        {"\xE2\x82", "\xE2\x82"}, // truncated sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(upperFirst(c.input), c.expected) << "input: " << c.input;
}

TEST(UnicodeCase, LowerFullMapsValidTextAndKeepsInvalidBytes) {
    const CaseMapping cases[] = {
        {"", ""},
        {"I AM ILVEA", "i am ilvea"},
        {"İSTANBUL ÄÖÜ", "i\xCC\x87stanbul äöü"},     // İ lower-cases to i + combining dot
        {"ΟΔΟΣ", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}, // final sigma is seen in context
        {"ABC\xFF"
         "DEF",
         "abc\xFF"
         "def"},
        {"Ä\xC3", "ä\xC3"},
        {"\xC0\x80X", "\xC0\x80x"},         // overlong encoding of NUL
        {"\xED\xA0\x80Y", "\xED\xA0\x80y"}, // encoded surrogate
        {"\x80\x80Z\xFE", "\x80\x80z\xFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lowerFull(c.input), c.expected) << "input: " << c.input;
}

TEST(UnicodeCase, LowerFullKeepsEmbeddedNulBytes) {
    const std::string input("A\0B", 3);
    EXPECT_EQ(lowerFull(input), std::string("a\0b", 3));
}

} // namespace
} // namespace ilvea
