// One pass over a line, sixteen bytes at a time, finds what the three separate
// searches find: the question length, the "$v" marker and the first ".sbj".

#include "search/record_shape.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace ilvea {
namespace {

void expectShapeOfSeparateSearches(const std::string& line) {
    const LineShape shape = shapeOf(line);
    EXPECT_EQ(shape.questionLength, questionLengthOf(line)) << '"' << line << '"';
    EXPECT_EQ(shape.hasMarker, containsMarker(line)) << '"' << line << '"';
    EXPECT_EQ(shape.firstSubjectEnding, findSubjectEnding(line)) << '"' << line << '"';
}

TEST(LineShape, IsWhatTheSeparateSearchesFind) {
    const std::vector<std::string> lines = {
        "",
        "~",
        "~ x",
        "x ~",
        "s=",
        "s=a.sbj ~ b",
        "a s=b.sbj ~ c",
        "as=b.sbj ~ c",
        "a ~ b s=c.sbj",
        "a~b ~ c",
        "a ~~ b ~ c",
        "$v",
        "a $ v ~ $v",
        "a $$v ~ b",
        "ends in $",
        "jjj.sbj.sbj",
        ".sbj",
        "sbj.sb ~ j",
        // The same near the sixteen-byte boundaries.
        "fifteen bytes.s s=x.sbj ~ y",
        "sixteen bytes..s=x.sbj ~ y",
        "0123456789abcde ~ $v",
        "0123456789abcdef$v ~ x",
        "0123456789abcde$v ~ x",
        "0123456789ab.sbj ~ x",
        "0123456789abc.sbj ~ x",
        "0123456789abcdefghijklmnopqrstu s=a.sbj ~ b.sbj",
        "who are you s=bio.sbj p=me.jpg $v motivation ~ I am Ilvea",
    };
    for (const std::string& line : lines)
        expectShapeOfSeparateSearches(line);

    // Lines of the bytes the searches look for, at every length up to five
    // blocks of sixteen, so that each kind falls at every place in a block.
    std::mt19937 random(1230);
    const std::string bytes = " s=~$v.sbjx";
    for (int k = 0; k < 20000; ++k) {
        std::string line;
        const std::size_t size = random() % 80;
        for (std::size_t i = 0; i < size; ++i)
            line += bytes[random() % bytes.size()];
        expectShapeOfSeparateSearches(line);
    }
}

} // namespace
} // namespace ilvea
