#include <gtest/gtest.h>

#include "core/zip_archive.h"
#include "reports/xlsx/xlsx_sheet.h"
#include "support/xlsx_cells.h"

namespace pennrix::reports {
namespace {

using pennrix::testing::read_xlsx;
using pennrix::testing::XlsxCell;

std::string xlsx_of(const Table& table, std::string_view title) {
    std::string bytes;
    write_xlsx(table, title, [&bytes](std::string_view piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

std::string part_of(std::string_view xlsx, const std::string& name) {
    return core::ZipReader(xlsx).read(name).value_or("");
}

std::string sheet_xml_of(std::string_view xlsx) {
    return part_of(xlsx, "xl/worksheets/sheet1.xml");
}

TEST(XlsxSheet, CellsKeepTheirKindsAndTextsNeverBecomeFormulas) {
    Table table{{"Name", "Note", "Punkte", "Datum", "Anzahl", "Leer"},
                {{std::string("=HYPERLINK(\"http://127.0.0.1/x\",\"y\")"),
                  core::Decimal::parse("2.0").value(), core::Decimal::parse("19.50").value(),
                  core::Date{2026, 10, 5}, std::int64_t{12}, std::monostate{}},
                 {std::string("Müller & <Söhne>"), core::Decimal::parse("2").value(),
                  core::Decimal::parse("-0.25").value(), core::Date{2027, 2, 1}, std::int64_t{0},
                  std::string("")},
                 {std::string(" eingerückt"), core::Decimal::parse("0.00").value(),
                  core::Decimal::parse("100").value(), core::Date{1900, 2, 28},
                  std::int64_t{-9000000000}, std::monostate{}}}};
    const std::string xlsx = xlsx_of(table, "Zeugnisnotenliste");
    auto sheet = read_xlsx(xlsx);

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
        {"A4", {"text", " eingerückt", ""}},
        {"B4", {"number", "0", "0.00"}},
        {"C4", {"number", "100", "0"}},
        // Spreadsheets count a 29 February 1900: an earlier date stays a text.
        {"D4", {"text", "28.02.1900", ""}},
        {"E4", {"number", "-9000000000", ""}},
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
    EXPECT_NE(sheet.sheet.find(R"re(<t xml:space="preserve"> eingerückt</t>)re"),
              std::string::npos);
    // The bold header style.
    EXPECT_NE(part_of(xlsx, "xl/styles.xml").find(R"re(<xf numFmtId="0" fontId="1")re"),
              std::string::npos);
    EXPECT_NE(sheet.sheet.find(R"re(<c r="A1" s="1" t="inlineStr">)re"), std::string::npos);
}

TEST(XlsxSheet, TextsKeepOnlyWhatXmlCanHold) {
    const std::string long_text = std::string(32766, 'a') + "öü";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\x01"
         "b\x1f"
         "c\x7f",
         "abc\x7f"},                                       // control characters dropped, DEL kept
        {"Tab\tund\rZeilenende", "Tab\tund\rZeilenende"},  // blanks that XML holds
        {"ab\xC3", "ab"},                                  // a character cut off
        {"\xED\xA0\x80x", "x"},                            // a surrogate is no UTF-8
        {"\xC0\xAFy", "y"},                                // nor an overlong form
        {"\xEF\xBF\xBEz\xEF\xBF\xBD", "z\xEF\xBF\xBD"},    // U+FFFE dropped, U+FFFD kept
        {"\xF0\x9F\x98\x80 \xF4\x90\x80\x80", "\xF0\x9F\x98\x80 "},  // beyond U+10FFFF dropped
        {"1 < 2 & 3 > 2", "1 &lt; 2 &amp; 3 &gt; 2"},
        {long_text, std::string(32766, 'a') + "ö"},  // cut at a character boundary
    };
    for (const auto& [text, xml] : cases) {
        const std::string sheet = sheet_xml_of(xlsx_of({{"Text"}, {{text}}}, "Text"));
        const std::size_t start = sheet.find("<c r=\"A2\"");
        ASSERT_NE(start, std::string::npos) << text.substr(0, 20);
        const std::size_t open = sheet.find('>', sheet.find("<t", start)) + 1;
        EXPECT_EQ(sheet.substr(open, sheet.find("</t>", open) - open), xml) << text.substr(0, 20);
    }
}

TEST(XlsxSheet, HeaderRowIsFrozenAndFilteredAndColumnsFitTheirContent) {
    Table table{{"Nachname", "Kommentar"},
                {{std::string("Ö"), std::string(200, 'x')}, {std::string("Bauer"), Cell{}}}};
    const std::string xlsx = xlsx_of(table, "Alle Noten");
    auto sheet = read_xlsx(xlsx);
    EXPECT_NE(sheet.sheet.find(R"re(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft")re"),
              std::string::npos)
        << sheet.sheet;
    EXPECT_NE(sheet.sheet.find(R"re(<autoFilter ref="A1:B3"/>)re"), std::string::npos);
    // Excel shows the filter buttons only with the workbook's name for the filtered range.
    EXPECT_NE(
        part_of(xlsx, "xl/workbook.xml")
            .find(
                R"re(<definedName name="_xlnm._FilterDatabase" localSheetId="0" hidden="1">'Alle Noten'!$A$1:$B$3</definedName>)re"),
        std::string::npos);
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

// The sheet goes out while its rows come: only the first rows wait for the column widths.
TEST(XlsxSheet, RowsAreSentAsTheyComeAndWidthsFollowTheFirstRows) {
    // Enough rows that the archive's own buffering cannot hide whether they were sent.
    const std::size_t rows = 50 * XlsxSheet::HELD_ROWS;
    std::string bytes;
    XlsxSheet sheet(
        [&bytes](std::string_view piece) {
            bytes += piece;
            return true;
        },
        "Notenliste");
    sheet.begin({"Nr", "Text", "Zahlen"});
    for (std::size_t i = 1; i <= rows; ++i) {
        // A long text after the held rows no longer widens its column.
        const std::string text = i == rows ? std::string(40, 'y') : "kurz " + std::to_string(i);
        // Digits that compress little, so that the file is mostly rows.
        const std::string digits =
            std::to_string(i * 2654435761u % 1000000007u) + std::to_string(i * 40503u % 999983u);
        ASSERT_TRUE(sheet.row({std::int64_t(i), text, digits}));
    }
    const std::size_t sent_before_end = bytes.size();
    sheet.end();
    EXPECT_GT(sent_before_end, bytes.size() / 2) << "rows after the held ones go out at once";

    const std::string xml = sheet_xml_of(bytes);
    // "Nr" and its numbers: the narrowest column; "kurz 1000" with a character to spare.
    EXPECT_NE(xml.find(R"re(<col min="1" max="1" width="7.7109375")re"), std::string::npos);
    EXPECT_NE(xml.find(R"re(<col min="2" max="2" width="10.7109375")re"), std::string::npos);
    EXPECT_NE(xml.find("<c r=\"B50001\" t=\"inlineStr\"><is><t>" + std::string(40, 'y')),
              std::string::npos);
    EXPECT_NE(xml.find(R"re(<autoFilter ref="A1:C50001"/>)re"), std::string::npos);
    EXPECT_EQ(xml.find("<row r=\"50002\""), std::string::npos);

    // A receiver that is gone stops the producer.
    XlsxSheet refused([](std::string_view) { return false; }, "Notenliste");
    refused.begin({"Nr"});
    bool accepted = true;
    for (std::size_t i = 0; i < rows && accepted; ++i)
        accepted = refused.row({std::int64_t(i)});
    EXPECT_FALSE(accepted);
}

TEST(XlsxSheet, SheetNamesAreWhatASpreadsheetAccepts) {
    EXPECT_EQ(sheet_name_of("Noten 1A/2B [Gesamt]?"), "Noten 1A_2B _Gesamt__");
    EXPECT_EQ(sheet_name_of(""), "Tabelle");
    EXPECT_EQ(sheet_name_of("Zeugnisnotenliste 2026/27 · 1A · Mathematik"),
              "Zeugnisnotenliste 2026_27 · 1A ");
    EXPECT_EQ(sheet_name_of("'Noten'"), "_Noten_");

    // Quotes, apostrophes and ampersands inside the name, in the workbook's XML and references.
    const std::string xlsx = xlsx_of({{"A"}, {}}, "Lena's \"Liste\" & Co");
    EXPECT_EQ(read_xlsx(xlsx).sheet_name, "Lena's \"Liste\" & Co");
    EXPECT_NE(part_of(xlsx, "xl/workbook.xml").find("'Lena''s \"Liste\" &amp; Co'!$A$1:$A$1<"),
              std::string::npos);
}

}  // namespace
}  // namespace pennrix::reports
