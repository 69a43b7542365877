#include "reports/archive/export_zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/connection.h"
#include "reports/archive/export_data.h"
#include "reports/archive/json_values.h"
#include "reports/import/data_import.h"
#include "reports/tables/builders.h"
#include "reports/tables/csv.h"
#include "reports/time_forms.h"
#include "unit/reports/sample_grade_book.h"

namespace pennrix::reports {
namespace {

using ::testing::ElementsAre;
using testing::expect_golden;
using testing::SampleGradeBookTest;
using json = nlohmann::ordered_json;

// The JSON form cuts to milliseconds and the audit form keeps six digits. A fraction is left out
// when the microseconds are zero, not when the cut value is: 500 µs gives ".000Z". 999,999 µs
// gives ".999Z", so nothing is rounded up into the next second. One microsecond before the epoch
// falls in the last second of 1969.
TEST(TimeForms, UtcFormsCutTheFractionAndOmitAZeroOne) {
    struct Case {
        std::int64_t micros;
        const char* json;
        const char* audit;
    };
    const Case cases[] = {
        {1'760'000'400'000'000, "2025-10-09T09:00:00Z", "2025-10-09T09:00:00+00:00"},
        {1'760'000'400'000'500, "2025-10-09T09:00:00.000Z", "2025-10-09T09:00:00.000500+00:00"},
        {1'760'000'400'999'999, "2025-10-09T09:00:00.999Z", "2025-10-09T09:00:00.999999+00:00"},
        {-1, "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999999+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_date_time(core::Timestamp{c.micros}), c.json) << c.micros;
        EXPECT_EQ(iso_utc_microseconds(core::Timestamp{c.micros}), c.audit) << c.micros;
    }
}

// Against the stored form, which core computes on its own: every day of four centuries around
// the epoch at varying times and fractions, and the first and last moment of years 0 and 9999.
TEST(TimeForms, JsonFormMatchesTheStoredFormOverCenturies) {
    constexpr std::int64_t DAY = 86'400'000'000;
    auto expected = [](std::int64_t micros) {
        std::string text = core::Timestamp{micros}.stored();
        text[10] = 'T';
        if (text.size() > 19)
            text.resize(23);
        return text + "Z";
    };
    std::vector<std::int64_t> moments = {-62'167'219'200'000'000,      // 0000-01-01
                                         -62'167'219'200'000'000 + 1,  // its first microsecond
                                         253'402'300'799'999'999};     // 9999-12-31 23:59:59.999999
    for (std::int64_t day = -73'000; day <= 73'000; ++day) {
        moments.push_back(day * DAY + (day % 86'400) * 1'000'000 + (day % 7) * 123'457 % 1'000'000);
    }
    for (std::int64_t micros : moments) {
        ASSERT_EQ(json_date_time(core::Timestamp{micros}), expected(micros)) << micros;
    }
}

class ExportZipTest : public SampleGradeBookTest {
  protected:
    // A member that cannot be read makes value() throw, which fails the test at once. Parsing into
    // ordered_json keeps the keys in the order in which they were written.
    json member_json(const core::ZipReader& archive, const std::string& name) {
        return json::parse(archive.read(name).value());
    }
};

TEST_F(ExportZipTest, EmptyGradeBookGivesTheFixedMembersWithZeroCounts) {
    std::string bytes = build_export_zip(db(), media_root());
    core::ZipReader archive{std::string_view(bytes)};
    json manifest = member_json(archive, "manifest.json");
    EXPECT_EQ(manifest["format"], "pennrix-export-v1");
    EXPECT_THAT(manifest["files"].get<std::vector<std::string>>(),
                ElementsAre("manifest.json", "data/pennrix.json", "csv/noten-export.csv",
                            "csv/fachliste.csv", "csv/schuelerbericht.csv", "csv/zeugnisnoten.csv",
                            "csv/durchschnittsliste.csv", "csv/noten-audit.csv"));
    // This loop would also pass on an empty object; the size check after it rules that out.
    for (const auto& [key, count] : manifest["counts"].items()) {
        EXPECT_EQ(count, 0) << key;
    }
    EXPECT_EQ(manifest["counts"].size(), 13u);
    EXPECT_EQ(manifest["missing_media"], json::array());
    EXPECT_EQ(manifest["notes"], "Enthaelt alle Daten, Reports und Schuelerfotos.");
    // The time differs between runs, so its shape is tested: no fraction or six digits, then a
    // numeric offset and not "Z".
    EXPECT_THAT(manifest["generated_at"].get<std::string>(),
                ::testing::MatchesRegex(
                    "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{6})?"
                    "[+-][0-9]{2}:[0-9]{2}"));
    json data = member_json(archive, "data/pennrix.json");
    EXPECT_EQ(data["school_profile"]["school_name"], "");
    EXPECT_EQ(data["school_years"], json::array());
}

TEST_F(ExportZipTest, DataDocumentIsWrittenInTheJsonLibrarysLayout) {
    if (on_postgres())
        GTEST_SKIP() << "bytes that are no UTF-8 can only stand in the file";
    EXPECT_EQ(export_data_text(db(), {}).text, json_text(export_data(db())));  // empty lists
    build_sample();
    mia.notes = "Tab\t, Backslash \\, \x01, kein UTF-8: \xC3\x28, DEL \x7f";
    records::StudentRepository(db()).save(mia);
    std::string text = export_data_text(db(), {}).text;
    EXPECT_EQ(text, json_text(json::parse(text)));
    EXPECT_NE(text.find("Tab\\t, Backslash \\\\, \\u0001, kein UTF-8: \xEF\xBF\xBD("),
              std::string::npos);
}

// The data document writes most values straight from the stored row; whatever SQLite holds in a
// column, that must read as the value the import and the tables see, or fail as reading it fails.
TEST_F(ExportZipTest, StoredValuesAreWrittenAsTheirReadValues) {
    if (on_postgres())
        GTEST_SKIP() << "a column of the server holds only its own type";
    auto row = db().prepare(
        "SELECT 12, -3, 0, 999999999, -1000000000, 2.5, '7', '1.25', 'x', '', 'Tab\t\"\\', NULL, "
        "'kein UTF-8: \xC3\x28', X'4142', '2026-01-10 08:00:00', '2026-01-10T08:00:00', "
        "'2026-01-10 08:00:00.000500', '2026-01-10 08:00:00.000000', "
        "'2026-01-10 08:00:00.123456+00', '2026-01-10 08:00:00.5', '2026-02-30 08:00:00', "
        "'0000-01-01 00:00:00', '2026-01-10 08:00:00.1234567', '2026-01-10 24:00:00'");
    ASSERT_TRUE(row->step());
    using records::ColumnKind;
    const records::ColumnLayout columns[] = {
        {"feld", ColumnKind::INTEGER},    {"feld", ColumnKind::BOOLEAN},
        {"feld", ColumnKind::TEXT},       {"feld", ColumnKind::DECIMAL, 0},
        {"feld", ColumnKind::DECIMAL, 1}, {"feld", ColumnKind::DECIMAL, 2},
        {"feld", ColumnKind::TIMESTAMP}};
    auto written = [](const auto& write) {
        std::string out;
        try {
            write(out);
        } catch (const std::runtime_error&) {
            return std::string("unlesbar");
        }
        return out;
    };
    for (int index = 0; index < row->column_count(); ++index) {
        for (const auto& column : columns) {
            const std::string straight = written(
                [&](std::string& out) { append_stored_json_value(out, *row, index, column); });
            const std::string read = written([&](std::string& out) {
                append_json_value(out, records::read_cell(*row, index, column));
            });
            EXPECT_EQ(straight, read) << index << " as kind " << static_cast<int>(column.kind)
                                      << " with " << column.places << " places";
        }
    }
}

TEST_F(ExportZipTest, SampleGradeBookArchive) {
    build_sample();
    std::string bytes = build_export_zip(db(), media_root());
    core::ZipReader archive{std::string_view(bytes)};

    expect_golden("pennrix.json", archive.read("data/pennrix.json").value());
    json manifest = member_json(archive, "manifest.json");
    std::string photo_member = "media/student_photos/" + std::to_string(mia.id) + "-" +
                               std::to_string(mia.id) + "-foto.jpg";
    EXPECT_EQ(manifest["files"].back(), photo_member);
    EXPECT_EQ(manifest["files"].size(), 9u);
    EXPECT_EQ(manifest["missing_media"], json::array({"students/1/gone.jpg"}));
    EXPECT_EQ(manifest["counts"]["grades"], 8);
    EXPECT_EQ(archive.read(photo_member), testing::MIA_PHOTO);
    EXPECT_EQ(archive.read("csv/fachliste.csv"),
              csv_text(collect_table(db(), write_subject_report)));
    EXPECT_EQ(archive.read("csv/noten-audit.csv"),
              csv_text(collect_table(db(), write_grade_audit)));
}

TEST_F(ExportZipTest, RoundTripIntoAnEmptyGradeBookKeepsEverything) {
    build_sample();
    std::string bytes = build_export_zip(db(), media_root());

    pennrix::testing::TempDir other_dir;
    auto other = db::open_database(other_dir.path() / "db.sqlite3");
    db::migrate(*other);
    ImportCounts counts = import_export_zip(*other, other_dir.path() / "media", bytes);
    EXPECT_EQ(counts_text(counts),
              "2 Schuljahre, 2 Klassen, 2 Fächer, 1 Notenschlüssel, 4 Kategorien, 5 Schüler, "
              "4 Leistungen, 8 Noten, 2 Abschlussnoten, 1 Beobachtungen, 1 Fotos");

    json before = export_data(db());
    json after = export_data(*other);
    EXPECT_EQ(after["change_logs"].size(), before["change_logs"].size() + 1);  // "import" entry
    after["change_logs"].erase(after["change_logs"].size() - 1);
    before["school_profile"].erase("updated_at");
    before["students"][1]["photo"] = "";  // Ali's photo file was missing, so it did not travel
    after["school_profile"].erase("updated_at");
    EXPECT_EQ(json_text(after), json_text(before));
    for (const auto& table : {write_grades, write_student_report, write_averages}) {
        EXPECT_EQ(csv_text(collect_table(*other, table)), csv_text(collect_table(db(), table)));
    }
    EXPECT_EQ(pennrix::testing::read_file(other_dir.path() / "media" / mia.photo),
              testing::MIA_PHOTO);
}

}  // namespace
}  // namespace pennrix::reports
