#include "knowledge/import_pairs.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// What a reader gave, one entry per pair or skip, in order: "LINE: question | answer |
// subject" or "LINE: skipped: reason".
std::vector<std::string> readAll(ImportFormat format, const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> seen;
    readPairs(format, in,
              PairSink{[&](ImportedPair&& pair) {
                           seen.push_back(std::to_string(pair.line) + ": " + pair.question + " | " +
                                          pair.answer + " | " + pair.subject);
                       },
                       [&](std::uint64_t line, std::string reason) {
                           seen.push_back(std::to_string(line) + ": skipped: " + reason);
                       }});
    return seen;
}

struct ReaderCase {
    const char* name;
    ImportFormat format;
    std::string file;
    std::vector<std::string> expected;
};

TEST(ImportReaders, EachFormatGivesItsPairsAndNamesWhatItSkips) {
    const ReaderCase cases[] = {
        {"csv without header",
         ImportFormat::Csv,
         "hi,hello\r\nbye,see you,farewell\r\n",
         {"1: hi | hello | ", "2: bye | see you | farewell"}},
        {"csv header in another order, extra columns ignored",
         ImportFormat::Csv,
         "answer,picture,Question,subject\nhello,x,hi,greet\n",
         {"2: hi | hello | greet"}},
        {"csv quoted separator, quote and line break",
         ImportFormat::Csv,
         "\"a, b\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",x\nnext,y\n",
         {"1: a, b | say \"hi\" | ", "2: two\r\nlines | x | ", "4: next | y | "}},
        {"csv blank lines ignored, one column skipped",
         ImportFormat::Csv,
         "a,b\n\nalone\n",
         {"1: a | b | ", "3: skipped: no answer column"}},
        {"csv unterminated quote",
         ImportFormat::Csv,
         "a,b\n\"open,x\n",
         {"1: a | b | ", "2: skipped: a quoted field is not closed"}},
        {"csv last row without line break", ImportFormat::Csv, "a,b", {"1: a | b | "}},
        {"tsv keeps commas",
         ImportFormat::Tsv,
         "hi, you\thello, me\n",
         {"1: hi, you | hello, me | "}},
        {"transcript dialogues",
         ImportFormat::Transcript,
         "hi\r\nhello\r\nhow are you\r\nfine\r\n\r\none\r\ntwo\r\nthree\r\n",
         {"1: hi | hello | ", "3: how are you | fine | ", "6: one | two | ",
          "8: skipped: a question without an answer"}},
        {"transcript blank lines of spaces separate",
         ImportFormat::Transcript,
         "a\n  \nb\nc\n",
         {"1: skipped: a question without an answer", "3: b | c | "}},
        {"json lines",
         ImportFormat::JsonLines,
         "{\"question\":\"hi\",\"answer\":\"hello\",\"subject\":\"greet\"}\n\n"
         "[1]\n{\"question\":\"hi\"}\n{\"answer\":\"x\"}\n{oops\n"
         "{\"question\":\"a\\nb\",\"answer\":\"c\",\"subject\":3}\n",
         {"1: hi | hello | greet", "3: skipped: not a JSON object",
          "4: skipped: no \"answer\" text", "5: skipped: no \"question\" text",
          "6: skipped: not valid JSON", "7: a\nb | c | "}},
        {"yaml corpus",
         ImportFormat::Yaml,
         "categories:\n- greetings\n- other\nconversations:\n- - Hello\n  - Hi\n  - How are "
         "you?\n- - Alone\n- - a\n  - [x]\n",
         {"5: Hello | Hi | greetings", "6: Hi | How are you? | greetings",
          "8: skipped: a conversation of one statement",
          "10: skipped: a statement that is not a text"}},
        {"yaml without categories",
         ImportFormat::Yaml,
         "conversations:\n- [a, b]\n",
         {"2: a | b | "}},
        {"aiml",
         ImportFormat::Aiml,
         "<aiml>\n<topic name=\"FOOD\">\n"
         "<category><pattern>DO YOU LIKE *</pattern><template><random><li>Yes.</li>"
         "<li>No!</li></random></template></category>\n</topic>\n"
         "<category><pattern>_ HI ^</pattern>\n<template>Hello\n   <br/>friend</template>"
         "</category>\n"
         "<category><pattern>WHO</pattern><template><srai>X</srai></template></category>\n"
         "<category><pattern>YES</pattern><that>DO YOU *</that><template>ok</template>"
         "</category>\n"
         "<category><pattern>I AM <bot name=\"x\"/></pattern><template>ok</template>"
         "</category>\n"
         "<category><pattern>X</pattern><topic>PETS</topic><template>I "
         "<random><li>do</li><li>don't</li></random> know</template></category>\n"
         "<category><pattern>CHOOSE</pattern><template><random><li>a <random><li>b</li>"
         "</random></li></random></template></category>\n"
         "</aiml>\n",
         {"3: DO YOU LIKE | Yes. | FOOD", "3: DO YOU LIKE | No! | FOOD", "5: HI | Hello friend | ",
          "8: skipped: needs a program to answer (<srai>)",
          "9: skipped: needs a program to answer (<that>)",
          "10: skipped: needs a program to answer (<bot>)", "11: X | I do know | PETS",
          "11: X | I don't know | PETS", "12: CHOOSE | a b | "}},
    };
    for (const ReaderCase& c : cases)
        EXPECT_EQ(readAll(c.format, c.file), c.expected) << c.name;
}

TEST(ImportReaders, BrokenStructuredFilesAreRefusedWholeWithTheirLine) {
    const std::pair<ImportFormat, std::string> cases[] = {
        {ImportFormat::Aiml, "<aiml>\n<category><pattern>HI</pattern><template>ok</template>"
                             "</category>\n<category>\n</aiml>\n"},
        {ImportFormat::Yaml, "conversations:\n- [a, b]\n- [c\n"},
        {ImportFormat::Yaml, "just a text\n"},
    };
    for (const auto& [format, text] : cases) {
        std::istringstream in(text);
        std::size_t pairs = 0;
        try {
            readPairs(
                format, in,
                PairSink{[&](ImportedPair&&) { ++pairs; }, [](std::uint64_t, std::string) {}});
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ImportFileError& error) {
            EXPECT_GE(error.line(), 1u) << text;
        }
        EXPECT_EQ(pairs, 0u) << "a broken file gave pairs: " << text;
    }
}

TEST(ImportReaders, FormatsAreToldByExtensionOrName) {
    EXPECT_EQ(importFormatOfFile("a/b.CSV"), ImportFormat::Csv);
    EXPECT_EQ(importFormatOfFile("b.tsv"), ImportFormat::Tsv);
    EXPECT_EQ(importFormatOfFile("b.txt"), ImportFormat::Transcript);
    EXPECT_EQ(importFormatOfFile("b.yml"), ImportFormat::Yaml);
    EXPECT_EQ(importFormatOfFile("b.yaml"), ImportFormat::Yaml);
    EXPECT_EQ(importFormatOfFile("b.aiml"), ImportFormat::Aiml);
    EXPECT_EQ(importFormatOfFile("b.jsonl"), ImportFormat::JsonLines);
    EXPECT_EQ(importFormatOfFile("b.doc"), std::nullopt);
    EXPECT_EQ(importFormatOfFile("noextension"), std::nullopt);
    EXPECT_EQ(importFormatNamed("transcript"), ImportFormat::Transcript);
}

} // namespace
} // namespace ilvea
