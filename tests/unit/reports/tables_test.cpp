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
    Table (*build)(SQLite::Database&);
};

const std::vector<NamedTable> ALL_TABLES = {
    {"fachliste.csv", subject_report_table},  {"schuelerbericht.csv", student_report_table},
    {"zeugnisnoten.csv", final_grades_table}, {"durchschnittsliste.csv", averages_table},
    {"noten-export.csv", grades_table},       {"noten-audit.csv", grade_audit_table},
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

class TablesTest : public SampleGradeBookTest {};

TEST_F(TablesTest, EmptyGradeBookGivesHeaderRowsOnly) {
    for (const auto& table : ALL_TABLES) {
        std::string text = csv_text(table.build(db()));
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << table.file;
        EXPECT_EQ(text.find("\r\n"), text.size() - 2) << table.file << ": one line only";
    }
}

TEST_F(TablesTest, TablesOfTheSampleGradeBookMatchTheirFiles) {
    build_sample();
    for (const auto& table : ALL_TABLES) {
        expect_golden(table.file, csv_text(table.build(db())));
    }
}

TEST_F(TablesTest, ReportTableGoesByKey) {
    build_sample();
    for (const auto& definition : REPORT_DEFINITIONS) {
        EXPECT_EQ(csv_text(report_table(db(), definition.key)), csv_text(definition.build(db())));
    }
    EXPECT_THROW(report_table(db(), "unbekannt"), std::invalid_argument);
}

}  // namespace
}  // namespace pennrix::reports
