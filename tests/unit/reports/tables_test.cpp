#include <gtest/gtest.h>

#include "reports/tables/builders.h"
#include "reports/tables/csv.h"
#include "reports/tables/report_definitions.h"
#include "unit/reports/sample_grade_book.h"

namespace pennrix::reports {
namespace {

using testing::expect_golden;
using testing::SampleGradeBookTest;

struct NamedTable {
    std::string file;
    TableProducer produce;
};

const std::vector<NamedTable> ALL_TABLES = {
    {"fachliste.csv", write_subject_report},  {"schuelerbericht.csv", write_student_report},
    {"zeugnisnoten.csv", write_final_grades}, {"durchschnittsliste.csv", write_averages},
    {"noten-export.csv", write_grades},       {"noten-audit.csv", write_grade_audit},
};

TEST(CsvText, QuotesOnlyWhatNeedsItAndEndsEveryRowWithCrLf) {
    Table table{{"A", "B;C"},
                {{std::string("x\"y"), std::monostate{}},
                 {std::string("zeile\nzwei"), std::int64_t{0}},
                 {core::Decimal::parse("0.00").value(), core::Date{2026, 10, 5}}}};
    EXPECT_EQ(csv_text(table),
              "\xEF\xBB\xBF"
              "A;\"B;C\"\r\n"
              "\"x\"\"y\";\r\n"
              "\"zeile\nzwei\";0\r\n"
              "0.00;2026-10-05\r\n");
}

TEST(CsvWriter, PassesTheTextOnInPiecesAndStopsOnceRefused) {
    const Table table{{"A"}, {{std::string("eins")}, {std::string("zwei")}, {std::string("drei")}}};
    std::vector<std::string> pieces;
    CsvWriter writer(
        [&](std::string_view piece) {
            pieces.emplace_back(piece);
            return pieces.size() < 2;
        },
        1);
    writer.begin(table.headers);
    EXPECT_TRUE(writer.row(table.rows[0]));
    EXPECT_FALSE(writer.row(table.rows[1])) << "the second piece is refused";
    EXPECT_FALSE(writer.row(table.rows[2]));
    writer.end();
    EXPECT_EQ(pieces, (std::vector<std::string>{"\xEF\xBB\xBF"
                                                "A\r\neins\r\n",
                                                "zwei\r\n"}));
}

// Takes `limit` rows and then refuses, as a download whose client went away.
class RefusingSink : public TableSink {
  public:
    explicit RefusingSink(std::size_t limit) : m_limit(limit) {}
    void begin(const std::vector<std::string>&) override {}
    bool row(const TableRow&) override { return ++rows < m_limit; }
    void end() override { ended = true; }
    std::size_t rows = 0;
    bool ended = false;

  private:
    std::size_t m_limit;
};

class TablesTest : public SampleGradeBookTest {};

TEST_F(TablesTest, EmptyGradeBookGivesHeaderRowsOnly) {
    for (const auto& table : ALL_TABLES) {
        std::string text = csv_text(collect_table(db(), table.produce));
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << table.file;
        EXPECT_EQ(text.find("\r\n"), text.size() - 2) << table.file << ": one line only";
    }
}

TEST_F(TablesTest, TablesOfTheSampleGradeBookMatchTheirFiles) {
    build_sample();
    for (const auto& table : ALL_TABLES) {
        expect_golden(table.file, csv_text(collect_table(db(), table.produce)));
    }
}

TEST_F(TablesTest, EveryProducerStopsAtTheFirstRefusedRow) {
    build_sample();
    for (const auto& table : ALL_TABLES) {
        RefusingSink sink(1);
        table.produce(db(), sink);
        EXPECT_EQ(sink.rows, 1u) << table.file;
        EXPECT_FALSE(sink.ended) << table.file;
    }
}

TEST_F(TablesTest, ReportTableGoesByKey) {
    build_sample();
    for (const auto& definition : REPORT_DEFINITIONS) {
        EXPECT_EQ(csv_text(report_table(db(), definition.key)),
                  csv_text(collect_table(db(), definition.write)));
    }
    EXPECT_THROW(report_table(db(), "unbekannt"), std::invalid_argument);
}

}  // namespace
}  // namespace pennrix::reports
