#include <gtest/gtest.h>

#include "reports/xlsx/xlsx_sheet.h"
#include "support/test_files.h"
#include "support/xlsx_cells.h"

namespace pennrix::reports {
namespace {

using pennrix::testing::read_file;
using pennrix::testing::read_xlsx;
using pennrix::testing::TempDir;
using pennrix::testing::XlsxCell;

std::string xlsx_of(const Table& table, std::string_view title) {
    TempDir folder("pennrix-xlsx");
    write_xlsx(table, title, folder.path() / "t.xlsx", folder.path());
    return read_file(folder.path() / "t.xlsx");
}

TEST(XlsxSheet, CellsKeepTheirKindsAndTextsNeverBecomeFormulas) {
    Table table{{"Name", "Note", "Punkte", "Datum", "Anzahl", "Leer"},
                {{std::string("=HYPERLINK(\"http://127.0.0.1/x\",\"y\")"),
                  core::Decimal::parse("2.0").value(), core::Decimal::parse("19.50").value(),
                  core::Date{2026, 10, 5}, std::int64_t{12}, std::monostate{}},
                 {std::string("Müller & <Söhne>"), core::Decimal::parse("2").value(),
                  core::Decimal::parse("-0.25").value(), core::Date{2027, 2, 1}, std::int64_t{0},
                  std::string("")}}};
    auto sheet = read_xlsx(xlsx_of(table, "Zeugnisnotenliste"));

    EXPECT_EQ(sheet.sheet_name, "Zeugnisnotenliste");
    const std::map<std::string, XlsxCell> expected = {
        {"A1", {"text", "Name", ""}},
        {"F1", {"text", "Leer", ""}},
        {"A2", {"text", "=HYPERLINK(\"http://127.0.0.1/x\",\"y\")", ""}},
        {"B2", {"number", "2", "0.0"}},
        {"C2", {"number", "19.5", "0.00"}},
        {"D2", {"number", "46300", "dd.mm.yyyy"}},
        {"E2", {"number", "12", ""}},
        {"A3", {"text", "Müller & <Söhne>", ""}},
        {"B3", {"number", "2", "0"}},
        {"C3", {"number", "-0.25", "0.00"}},
        {"D3", {"number", "46419", "dd.mm.yyyy"}},
        {"E3", {"number", "0", ""}},
    };
    for (const auto& [reference, cell] : expected) {
        ASSERT_TRUE(sheet.cells.count(reference)) << reference;
        EXPECT_EQ(sheet.cells.at(reference), cell)
            << reference << ": " << sheet.cells.at(reference).kind << " "
            << sheet.cells.at(reference).value << " " << sheet.cells.at(reference).format;
    }
    EXPECT_FALSE(sheet.cells.count("F2")) << "an empty cell stays empty";
    EXPECT_FALSE(sheet.cells.count("F3"));
    EXPECT_EQ(sheet.sheet.find("<f"), std::string::npos);
}

TEST(XlsxSheet, HeaderRowIsFrozenAndFilteredAndColumnsFitTheirContent) {
    Table table{{"Nachname", "Kommentar"},
                {{std::string("Ö"), std::string(200, 'x')}, {std::string("Bauer"), Cell{}}}};
    auto sheet = read_xlsx(xlsx_of(table, "Alle Noten"));
    EXPECT_NE(sheet.sheet.find(R"re(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft")re"),
              std::string::npos)
        << sheet.sheet;
    EXPECT_NE(sheet.sheet.find(R"re(<autoFilter ref="A1:B3"/>)re"), std::string::npos);
    // "Nachname" with bold letters and its filter button; the long comment capped.
    EXPECT_NE(sheet.sheet.find(R"re(<col min="1" max="1" width="12.7109375")re"), std::string::npos)
        << sheet.sheet;
    EXPECT_NE(sheet.sheet.find(R"re(<col min="2" max="2" width="61.7109375")re"),
              std::string::npos);
}

TEST(XlsxSheet, EmptyTableStillHasItsFilteredHeader) {
    auto sheet = read_xlsx(xlsx_of(Table{{"Schuljahr", "Klasse"}, {}}, "Fachliste"));
    EXPECT_EQ(sheet.cells.size(), 2u);
    EXPECT_NE(sheet.sheet.find(R"re(<autoFilter ref="A1:B1"/>)re"), std::string::npos);
}

TEST(XlsxSheet, SheetNamesAreWhatASpreadsheetAccepts) {
    EXPECT_EQ(sheet_name_of("Noten 1A/2B [Gesamt]?"), "Noten 1A_2B _Gesamt__");
    EXPECT_EQ(sheet_name_of(""), "Tabelle");
    EXPECT_EQ(sheet_name_of("Zeugnisnotenliste 2026/27 · 1A · Mathematik"),
              "Zeugnisnotenliste 2026_27 · 1A ");
}

}  // namespace
}  // namespace pennrix::reports
