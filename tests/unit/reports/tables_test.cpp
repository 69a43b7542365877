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

// A quote inside a cell is doubled and the cell quoted. An empty cell writes nothing, so its row
// ends in ";", while the number 0 is written. The line break inside a cell stays a bare LF; rows
// end in CRLF.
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

// A row far larger than the writer's pieces, quoted and with doubled quotes, comes out whole and
// in order with the rows around it.
TEST(CsvText, RowsLargerThanAPieceAreWrittenWhole) {
    std::string long_text;
    for (int i = 0; i < 40000; ++i)
        long_text += "a\"b;";
    std::string expected_field = "\"";
    for (int i = 0; i < 40000; ++i)
        expected_field += "a\"\"b;";
    expected_field += "\"";
    const Table table{{"A", "B"},
                      {{std::string("vor"), std::int64_t{1}},
                       {long_text, std::string("=" + long_text)},
                       {std::string("nach"), core::Date{2026, 1, 2}}}};
    EXPECT_EQ(csv_text(table),
              "\xEF\xBB\xBF"
              "A;B\r\nvor;1\r\n" +
                  expected_field + ";\"'=" + expected_field.substr(1) + "\r\nnach;2026-01-02\r\n");
}

// Texts a spreadsheet would run as a formula get an apostrophe in front; everything else,
// numbers, dates and the participation symbols included, is written as before.
TEST(CsvText, TextsThatReadAsFormulasGetALeadingApostrophe) {
    struct Case {
        Cell cell;
        std::string field;
    };
    const std::vector<Case> cases = {
        {std::string("=HYPERLINK(\"http://127.0.0.1/x\",\"y\")"),
         "\"'=HYPERLINK(\"\"http://127.0.0.1/x\"\",\"\"y\"\")\""},
        {std::string("=1+1"), "'=1+1"},
        {std::string("+43 660 123"), "'+43 660 123"},
        {std::string("-5 Punkte"), "'-5 Punkte"},
        {std::string("@SUMME(A1)"), "'@SUMME(A1)"},
        {std::string("\tTab"), "'\tTab"},
        {std::string("\rX"), "\"'\rX\""},
        {std::string("="), "="},
        {std::string("-"), "-"},
        {std::string("+"), "+"},
        {std::string("+~"), "+~"},
        {std::string("~-"), "~-"},
        {std::string("~"), "~"},
        {std::string("a=1"), "a=1"},
        {std::string(" =1"), " =1"},
        {std::string("'=1"), "'=1"},
        {std::string(""), ""},
        {core::Decimal::parse("-1.50").value(), "-1.50"},
        {std::int64_t{-3}, "-3"},
        {std::monostate{}, ""},
    };
    for (const auto& c : cases) {
        Table table{{"Kommentar"}, {{c.cell}}};
        EXPECT_EQ(csv_text(table),
                  "\xEF\xBB\xBF"
                  "Kommentar\r\n" +
                      c.field + "\r\n")
            << text_value(c.cell);
    }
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
