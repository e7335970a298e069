#include "knowledge/import_pairs.h"
#include "knowledge/memory_export.h"

#include <gtest/gtest.h>
#include <sstream>

namespace ilvea {
namespace {

struct ExportCase {
    const char* line;
    ExportedRecord expected;
};

TEST(MemoryExport, CutsARecordAsTheConversationReadsIt) {
    const ExportCase cases[] = {
        {"who are you s=bio.sbj ~ i am ilvea", {"who are you", "bio", "", "", "i am ilvea"}},
        {"show me p=cat.jpg s=pets.sbj ~ here $v", {"show me", "pets", "cat", "$v", "here $v"}},
        {"when is your birthday ~ 21st june 2005",
         {"when is your birthday", "", "", "", "21st june 2005"}},
        {"a ~ b ~ c", {"a", "", "", "", "b ~ c"}},
        {"no separator at all", {"", "", "", "", "no separator at all"}},
    };
    for (const ExportCase& c : cases) {
        const ExportedRecord got = exportedRecord(c.line);
        EXPECT_EQ(got.question, c.expected.question) << c.line;
        EXPECT_EQ(got.subject, c.expected.subject) << c.line;
        EXPECT_EQ(got.picture, c.expected.picture) << c.line;
        EXPECT_EQ(got.marker, c.expected.marker) << c.line;
        EXPECT_EQ(got.answer, c.expected.answer) << c.line;
    }
}

// Awkward fields come back from the import readers exactly as they went out.
TEST(MemoryExport, RowsReadBackThroughTheImportReaders) {
    const ExportedRecord record{"say \"hi\", you", "small talk", "", "", "one\ttab, a comma"};
    const std::pair<ExportFormat, ImportFormat> formats[] = {
        {ExportFormat::Csv, ImportFormat::Csv},
        {ExportFormat::Tsv, ImportFormat::Tsv},
        {ExportFormat::JsonLines, ImportFormat::JsonLines},
    };
    for (const auto& [out, in] : formats) {
        std::istringstream file(exportHeader(out) + exportRow(out, record));
        std::vector<ImportedPair> pairs;
        readPairs(in, file,
                  PairSink{[&](ImportedPair&& pair) { pairs.push_back(std::move(pair)); },
                           [](std::uint64_t line, std::string reason) {
                               ADD_FAILURE() << line << ": " << reason;
                           }});
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].question, record.question);
        EXPECT_EQ(pairs[0].answer, record.answer);
        EXPECT_EQ(pairs[0].subject, record.subject);
    }
}

} // namespace
} // namespace ilvea
