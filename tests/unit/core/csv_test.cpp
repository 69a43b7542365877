/*
 * Follows a CSV import from raw bytes to named fields. The dialect is guessed from a sample of the
 * text, the parser splits the text into records with that dialect, the byte reader does both after
 * checking the encoding, and the row mapper turns records into maps keyed by normalised headers.
 * Each stage is tested on its own with small literal inputs.
 */
#include "core/csv.h"

#include <gtest/gtest.h>

namespace pennrix::core {
namespace {

using Records = std::vector<std::vector<std::string>>;

// A separator counts when it occurs equally often in the lines: "Kern, Dr." has a comma in one
// line only, so the semicolon wins. Where nothing fits, as with one column, uneven counts or empty
// text, the result falls back to semicolon and double quote.
TEST(CsvDialect, DetectsTheSeparatorOfSchoolExports) {
    const struct {
        std::string what, text;
        char separator;
        char quote;
        bool skip_space;
    } cases[] = {
        {"semicolon", "Vorname;Nachname;E-Mail\r\nEva;Kern;eva@x.at\r\n", ';', '"', false},
        {"comma", "First Name,Last Name,Email\nEva,Kern,eva@x.at\n", ',', '"', false},
        {"both consistent: comma wins", "a;b,c\nd;e,f\n", ',', '"', false},
        {"comma inside a value", "Vorname;Nachname\nEva;Kern, Dr.\nTom;Berg\n", ';', '"', false},
        {"quoted values tell", "\"Kern, Eva\";\"3A\"\n\"Berg, Tom\";\"3A\"\n", ';', '"', false},
        {"single quotes", "'Kern';'Eva'\n'Berg';'Tom'\n", ';', '\'', false},
        {"blank after separator", "Vorname, Nachname\nEva, Kern\n", ',', '"', true},
        {"one column only", "Vorname\nEva\n", ';', '"', false},
        {"inconsistent counts", "a;b\nc;d;e\n", ';', '"', false},
        {"empty", "", ';', '"', false},
    };
    for (const auto& test : cases) {
        const CsvDialect dialect = detect_csv_dialect(test.text);
        EXPECT_EQ(dialect.separator, test.separator) << test.what;
        EXPECT_EQ(dialect.quote, test.quote) << test.what;
        EXPECT_EQ(dialect.skip_initial_space, test.skip_space) << test.what;
    }
}

TEST(CsvDialect, LooksOnlyAtTheFirst2048Characters) {
    // The sample ends inside the third line; its cut line does not spoil the count.
    std::string text = "Vorname,Nachname\n";
    // The header has 17 characters and 225 lines of 9 follow, 2042 in all. The 2048 limit
    // therefore falls after "Eva;Ke" in the line appended next.
    while (text.size() < 2040)
        text += "Eva,Kern\n";
    text += "Eva;Kern;x;y\n";
    EXPECT_EQ(detect_csv_dialect(text).separator, ',');
}

// Line ends may be \r\n, \n or a lone \r, and empty lines give no record. A line holding just ""
// is different: it is one record with one empty value. An unclosed quote runs to the end of the
// text.
TEST(CsvParse, ReadsQuotedValuesLineEndsAndEmptyLines) {
    const CsvDialect semicolon{';', '"', false};
    EXPECT_EQ(parse_csv("a;\"b;c\";\"d \"\"e\"\"\"\r\n\r\n\"x\ny\";;\rlast", semicolon),
              (Records{{"a", "b;c", "d \"e\""}, {"x\ny", "", ""}, {"last"}}));
    EXPECT_EQ(parse_csv("a; b\n", CsvDialect{';', '"', true}), (Records{{"a", "b"}}));
    EXPECT_EQ(parse_csv("\n\n", semicolon), Records{});
    EXPECT_EQ(parse_csv("\"\"\n", semicolon), (Records{{""}}));
    EXPECT_EQ(parse_csv("\"offen", semicolon), (Records{{"offen"}}));
}

// If the mark stayed, its three bytes would become part of the first header and "Vorname" would
// not be found.
TEST(CsvRead, DropsTheByteOrderMarkAndRefusesOtherEncodings) {
    auto read = read_csv_bytes("\xEF\xBB\xBFVorname;Nachname\nJürgen;Öz\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dialect.separator, ';');
    EXPECT_EQ(read->records, (Records{{"Vorname", "Nachname"}, {"Jürgen", "Öz"}}));

    EXPECT_FALSE(read_csv_bytes("Vorname;Nachname\nJ\xFCrgen;\xD6z\n"));  // Latin-1
    EXPECT_FALSE(read_csv_bytes("\xFF\xFEV\0o\0"));                       // UTF-16
    EXPECT_FALSE(read_csv_bytes("\xC0\xAF"));                             // overlong "/"
    EXPECT_FALSE(read_csv_bytes("\xED\xA0\x80"));                         // surrogate
    EXPECT_FALSE(read_csv_bytes("abc\xE2\x82"));                          // cut short
    EXPECT_TRUE(read_csv_bytes("\xF0\x9F\x98\x80;x"));
}

// Headers are trimmed and lowercased, blanks and hyphens become underscores, and umlauts and ß are
// written out, capital umlauts included.
TEST(CsvRows, NormaliseHeadersAndMapValuesByThem) {
    const std::pair<std::string, std::string> headers[] = {
        {" Vorname ", "vorname"},
        {"First Name", "first_name"},
        {"E-Mail", "e_mail"},
        {"Externe ID", "externe_id"},
        {"External-ID", "external_id"},
        {"Schülerstraße", "schuelerstrasse"},
        {"ÄÖÜ", "aeoeue"},
        {"", ""},
    };
    for (const auto& [header, normalised] : headers)
        EXPECT_EQ(normalize_header(header), normalised) << header;

    // Values are trimmed. "weg" sits under an empty header and "zu viel" lies beyond the last one,
    // so both are dropped.
    const auto rows = rows_by_header({
        {"Vorname", "", "Nachname", "vorname"},
        {" Eva ", "weg", " Kern", "Eve", "zu viel"},
        {"Tom"},
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CsvRow{{"vorname", "Eve"}, {"nachname", "Kern"}}));  // later column wins
    // "Tom" is in the first column, but the second "vorname" column wins even where the record is
    // too short to have it, so the value is empty.
    EXPECT_EQ(rows[1], (CsvRow{{"vorname", ""}, {"nachname", ""}}));
    EXPECT_TRUE(rows_by_header({}).empty());
    EXPECT_TRUE(rows_by_header({{"Vorname", "Nachname"}}).empty());
}

}  // namespace
}  // namespace pennrix::core
