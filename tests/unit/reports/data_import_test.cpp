#include "reports/import/data_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/image_check.h"
#include "records/final_grade_repository.h"
#include "records/grade_computation.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records/history_search.h"
#include "records/school_profile_repository.h"
#include "unit/reports/reports_test_support.h"

namespace pennrix::reports {
namespace {

using testing::export_zip;
using ::testing::HasSubstr;
using testing::ReportsTest;
using ::testing::StartsWith;
using json = nlohmann::json;

std::string png_photo(int side) {
    return testing::png_picture(side, side);
}

const std::string PHOTO_BYTES = png_photo(2);

// The server edition's export: its own keys beside ours, ids far apart, a photo member.
json organization_data() {
    // The records refer to each other by id: grade 50 belongs to student 40 and assessment 30,
    // which uses category 21, and class 7 lies in year 12. A changed id has to be changed in each
    // place that refers to it. There is no list of observations, which the import counts as 0. The
    // braces around a single record make it a list with one entry.
    return {
        {"organization", {{"name", "Eva Berger"}, {"id", 5}}},
        {"memberships",
         {{{"role", "member"}, {"user", {{"first_name", "Max"}, {"last_name", "Muster"}}}},
          {{"role", "owner"}, {"user", {{"first_name", "Eva"}, {"last_name", "Berger"}}}}}},
        {"school_years",
         {{{"id", 3},
           {"name", "2024/25"},
           {"starts_on", "2024-09-01"},
           {"ends_on", "2025-06-30"},
           {"is_active", false},
           {"organization_id", 5}},
          {{"id", 12},
           {"name", "2025/26"},
           {"starts_on", "2025-09-01"},
           {"ends_on", "2026-06-30"},
           {"is_active", true}}}},
        {"school_classes", {{{"id", 7}, {"school_year_id", 12}, {"name", "2A"}, {"notes", ""}}}},
        {"class_groups",
         {{{"id", 9},
           {"school_class_id", 7},
           {"school_year_id", 12},
           {"name", "2A"},
           {"subject", "Mathematik"},
           {"active_term", 1},
           {"notes", ""}}}},
        {"grade_scale_templates",
         {{{"id", 1},
           {"name", "Standard"},
           {"threshold_1_percent", "90.00"},
           {"threshold_2_percent", "80.00"},
           {"threshold_3_percent", "65.00"},
           {"threshold_4_percent", "50.00"},
           {"point_step", "1.00"},
           {"default_max_points", nullptr},
           {"is_default", true},
           {"created_at", "2025-09-01T08:00:00Z"},
           {"updated_at", "2025-09-01T08:00:00.250Z"}}}},
        {"categories",
         {{{"id", 21},
           {"class_group_id", 9},
           {"name", "Schularbeit"},
           {"weight", "3.00"},
           {"entry_type", "points"},
           {"grade_scale_template_id", 1},
           {"is_active", true}}}},
        {"students",
         {{{"id", 40},
           {"school_class_id", 7},
           {"first_name", "Mia"},
           {"last_name", "Muster"},
           {"external_id", ""},
           {"email", ""},
           {"photo", "students/7/40-foto.jpg"},
           {"notes", ""},
           {"is_active", true},
           {"photo_export_path", "media/student_photos/40-40-foto.jpg"},
           {"owner_id", 2}}}},
        {"assessments",
         {{{"id", 30},
           {"class_group_id", 9},
           {"title", "1. Schularbeit"},
           {"category_id", 21},
           {"date", "2025-10-20"},
           {"term", 1},
           {"weight", "1.00"},
           {"max_points", "24.00"},
           {"point_step", "0.50"},
           {"threshold_1_percent", "90.00"},
           {"threshold_2_percent", "80.00"},
           {"threshold_3_percent", "65.00"},
           {"threshold_4_percent", "50.00"},
           {"notes", ""}}}},
        {"grades",
         {{{"id", 50},
           {"student_id", 40},
           {"assessment_id", 30},
           {"value", nullptr},
           {"points", "19.50"},
           {"participation_symbol", ""},
           {"comment", ""},
           {"is_excused", false},
           {"created_at", "2025-10-21T10:00:00Z"},
           {"updated_at", "2025-10-21T10:00:00Z"},
           {"changed_by_id", 2}}}},
        {"final_grades",
         {{{"id", 60},
           {"student_id", 40},
           {"class_group_id", 9},
           {"midyear_grade", 2},
           {"final_grade", nullptr}}}},
        {"grade_audit_logs",
         {{{"id", 70},
           {"grade_id", 50},
           {"changed_at", "2026-10-06T10:00:00.123Z"},
           {"old_value", nullptr},
           {"new_value", nullptr},
           {"old_points", nullptr},
           {"new_points", "19.50"},
           {"old_participation_symbol", ""},
           {"new_participation_symbol", ""},
           {"old_is_excused", false},
           {"new_is_excused", false},
           {"old_comment", ""},
           {"new_comment", ""}}}},
    };
}

// Packs the data with the one photo, under the same path that the student's photo_export_path
// gives. A case that needs other photos calls export_zip itself.
std::string organization_zip(const json& data = organization_data()) {
    return export_zip("kardolin-organization-export-v1", "data/organization.json", data,
                      {{"media/student_photos/40-40-foto.jpg", PHOTO_BYTES}});
}

// Counts are found by their German label. An unknown label is reported as a failure, and the -1
// returned then cannot equal a real count.
std::int64_t count_of(const ImportCounts& counts, const std::string& label) {
    for (const auto& count : counts) {
        if (count.label == label)
            return count.number;
    }
    ADD_FAILURE() << "no count " << label;
    return -1;
}

class DataImportTest : public ReportsTest {
  protected:
    ImportCounts import(const std::string& bytes) {
        return import_export_zip(db(), media_root(), std::string_view(bytes));
    }

    // Returns the message of a refused import. Only ImportFailed is caught, so an exception of
    // another type escapes and fails the test instead of passing as a refusal. An import that
    // succeeds is reported as a failure as well.
    std::string refusal(const std::string& bytes) {
        try {
            import(bytes);
        } catch (const ImportFailed& failure) {
            return failure.what();
        }
        ADD_FAILURE() << "the import was not refused";
        return "";
    }

    // Counts regular files at any depth. Folders are left out, so an empty folder does not count
    // as something left behind. The media folder itself must exist, since the iterator throws
    // otherwise.
    std::size_t files_in_media() {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(media_root())) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        return files;
    }
};

TEST_F(DataImportTest, OrganisationExportKeepsIdsTimesAndPhoto) {
    ImportCounts counts = import(organization_zip());

    records::Student student = records::StudentRepository(db()).get(40);
    EXPECT_EQ(student.photo, "students/7/40-foto.jpg");
    // The stored path is relative to the media folder, and the file behind it must hold exactly
    // the bytes from the archive.
    EXPECT_EQ(pennrix::testing::read_file(media_root() / student.photo), PHOTO_BYTES);

    records::Grade grade = records::GradeRepository(db()).get(50);
    records::Assessment assessment = records::AssessmentRepository(db()).get(30);
    records::GradeCategory category = records::GradeCategoryRepository(db()).get(21);
    EXPECT_EQ(category.weight.str(), "3.00");
    // The value is null in the archive, so the grade comes from the points: 19.50 of 24 are 81.25
    // percent, which lies between the thresholds 80 and 90 and gives a 2. This works only if
    // grade, assessment and category all arrived with matching numbers.
    auto value = records::effective_value(grade, assessment, category.entry_type);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->str(), "2");
    EXPECT_EQ(grade.created_at, *core::Timestamp::parse_iso8601("2025-10-21T10:00:00Z"));

    // Year 12 is the one marked active in the archive, and year 3 keeps its inactive flag.
    EXPECT_EQ(records::SchoolYearRepository(db()).current()->id, 12);
    EXPECT_FALSE(records::SchoolYearRepository(db()).get(3).is_active);
    EXPECT_EQ(records::FinalGradeRepository(db()).get(60).midyear_grade, 2);
    auto audit = records::GradeAuditLogRepository(db()).list_by_grade(50);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].id, 70);
    // The milliseconds of the archive's time survive the import.
    EXPECT_EQ(audit[0].changed_at, *core::Timestamp::parse_iso8601("2026-10-06T10:00:00.123Z"));

    records::SchoolProfile profile = records::SchoolProfileRepository(db()).load();
    // Two members are listed and Max comes first, but the profile takes the name of the one with
    // the role of owner.
    EXPECT_EQ(profile.teacher_first_name, "Eva");
    EXPECT_EQ(profile.teacher_last_name, "Berger");
    EXPECT_EQ(profile.school_name, "");  // the organisation is named after the teacher

    // An import is logged once, under the type import and the id 0, as it does not concern a
    // single record.
    auto entries = records::ChangeLogRepository(db()).list_for_object("import", 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].object_label, "Datenübernahme");
    EXPECT_EQ(entries[0].field_label, "Importiert");
    // The counts appear in a fixed order, zeros included, and the labels stay plural even for 1.
    // The imported audit entry is not among them.
    EXPECT_EQ(entries[0].new_value,
              "2 Schuljahre, 1 Klassen, 1 Fächer, 1 Notenschlüssel, 1 Kategorien, 1 Schüler, "
              "1 Leistungen, 1 Noten, 1 Abschlussnoten, 0 Beobachtungen, 1 Fotos");
    EXPECT_EQ(count_of(counts, "Schüler"), 1);
    EXPECT_EQ(count_of(counts, "Fotos"), 1);

    // A student added after the import must get an id above the imported ones; otherwise it could
    // collide with student 40.
    EXPECT_GT(add_student(7, "Neu", "Nora").id, 40);
}

TEST_F(DataImportTest, ImportedHistoryIsFoundByTheHistorySearch) {
    json data = organization_data();
    data["grade_audit_logs"][0]["new_comment"] = "nachgereicht";
    import(organization_zip(data));
    records::HistorySearch search;
    search.text = "Nachgereicht";
    auto found = records::search_grade_audit(db(), search, 10, records::TextLookup::INDEXED);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].log.id, 70);
}

TEST_F(DataImportTest, OrganisationNameBecomesSchoolNameOnlyWhenItIsOne) {
    struct Case {
        json organization;
        json memberships;
        std::string school, first_name;
    };
    const json eva = {{"role", "member"},
                      {"user", {{"first_name", "Eva"}, {"last_name", "Berger"}}}};
    // A name made of the teacher's name plus Organisation is no school name either, so the second
    // case leaves the school empty. The third has no members at all and must still import, with an
    // empty profile.
    const std::vector<Case> cases = {
        {{{"name", "BG Wien"}}, json::array({eva}), "BG Wien", "Eva"},  // no owner: all count
        {{{"name", "Eva Berger Organisation"}}, json::array({eva}), "", "Eva"},
        {{{"name", ""}}, json::array(), "", ""},
    };
    for (const auto& c : cases) {
        // Each case gets a database of its own, so the profile read back can only come from that
        // case.
        pennrix::testing::TempDir dir;
        auto other = db::open_database(dir.path() / "db.sqlite3");
        db::migrate(*other);
        // Only these two keys are present: an archive without the lists of years, classes and so
        // on is accepted.
        json data = {{"organization", c.organization}, {"memberships", c.memberships}};
        import_export_zip(*other, media_root(),
                          std::string_view(export_zip("kardolin-organization-export-v1",
                                                      "data/organization.json", data)));
        records::SchoolProfile profile = records::SchoolProfileRepository(*other).load();
        EXPECT_EQ(profile.school_name, c.school) << c.organization.dump();
        EXPECT_EQ(profile.teacher_first_name, c.first_name) << c.organization.dump();
    }
}

// The archive with one byte of a member's compressed data changed, so that reading the member
// fails its checks.
std::string with_damaged_member(std::string archive, const std::string& member) {
    // In a ZIP local header the name follows 30 fixed bytes, so stepping back 30 from the name
    // gives the start of the header. The member has to be in the archive, and its name must not
    // occur earlier in the bytes.
    const std::size_t header = archive.find(member) - 30;  // the first copy is the local header
    // Reads a two-byte number, low byte first. The cast to unsigned char is needed because char
    // may be signed, and a byte from 0x80 on would otherwise become negative.
    auto field = [&](std::size_t offset) {
        return static_cast<std::size_t>(static_cast<unsigned char>(archive[header + offset]) |
                                        static_cast<unsigned char>(archive[header + offset + 1])
                                            << 8);
    };
    // Offsets 26 and 28 hold the lengths of the name and of the extra field, and the compressed
    // data follows both. For data/pennrix.json, 17 characters long, and no extra field, the data
    // starts at 47 and the byte at 49 is changed. XOR with a number other than zero always changes
    // the byte.
    archive[header + 30 + field(26) + field(28) + 2] ^= 0x55;
    return archive;
}

TEST_F(DataImportTest, RefusesWithTheTeachersMessage) {
    const std::string pennrix = "pennrix-export-v1";
    const std::map<std::string, std::string> no_manifest = {{"data/pennrix.json", "{}"}};
    const std::map<std::string, std::string> broken_manifest = {{"manifest.json", "{nope"}};
    const std::map<std::string, std::string> numeric_format = {
        {"manifest.json", "{\"format\": 2}"}};
    const std::map<std::string, std::string> list_manifest = {{"manifest.json", "[1]"}};
    // The rows follow the order in which an archive can fail: as a ZIP, by its manifest, by the
    // format named there, and by the data file belonging to that format. A format that is text is
    // quoted in the message, a number is not, and a manifest that is a list has no format at all.
    // The last archive holds complete records, so the damaged byte is the only reason for its
    // refusal.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Die Datei ist keine gültige ZIP-Datei."},
        {"PK\x03\x04 not really", "Die Datei ist keine gültige ZIP-Datei."},
        {testing::zip_of(no_manifest),
         "Das ist keine Export-Datei von Pennrix (manifest.json fehlt)."},
        {testing::zip_of(broken_manifest),
         "Das ist keine Export-Datei von Pennrix (manifest.json fehlt)."},
        {export_zip("pennrix-export-v2", "data/pennrix.json", json::object()),
         "Unbekanntes Exportformat: 'pennrix-export-v2'."},
        {testing::zip_of(numeric_format), "Unbekanntes Exportformat: 2."},
        {testing::zip_of(list_manifest), "Unbekanntes Exportformat: (keines)."},
        {export_zip(pennrix, "data/pennrix.json", std::nullopt),
         "data/pennrix.json fehlt oder ist beschädigt."},
        {export_zip(pennrix, "data/pennrix.json", json::array()),
         "data/pennrix.json fehlt oder ist beschädigt."},
        {testing::zip_of({{"manifest.json", "{\"format\": \"pennrix-export-v1\"}"},
                          {"data/pennrix.json", "{\"school_years\": ["}}),
         "data/pennrix.json fehlt oder ist beschädigt."},
        {export_zip("kardolin-organization-export-v1", "data/pennrix.json", json::object()),
         "data/organization.json fehlt oder ist beschädigt."},
        {with_damaged_member(export_zip(pennrix, "data/pennrix.json", organization_data()),
                             "data/pennrix.json"),
         "data/pennrix.json fehlt oder ist beschädigt."},
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_EQ(refusal(bytes), message);
    }
    // Checked once after the loop: a log entry written by any of the refused archives would still
    // be there.
    EXPECT_EQ(count("grades_changelog"), 0);
}

TEST_F(DataImportTest, RefusesAGradeBookThatHoldsASchoolYear) {
    // One school year without any class is enough to refuse the import.
    add_year("2030/31", "2030-09-01");
    EXPECT_THAT(refusal(organization_zip()),
                StartsWith("Die App enthält bereits Schuljahre oder Klassen. Der Import ist nur "
                           "in eine leere App möglich, damit sich nichts vermischt."));
    EXPECT_EQ(count("grades_student"), 0);
    // The archive holds a photo, so the empty folder shows that the refusal also left no file.
    EXPECT_EQ(files_in_media(), 0u);
}

TEST_F(DataImportTest, AnyFailureLeavesNothingBehind) {
    json broken_reference = organization_data();
    broken_reference["school_classes"][0]["school_year_id"] = 999;
    json bad_decimal = organization_data();
    bad_decimal["categories"][0]["weight"] = "abc";
    json bad_date = organization_data();
    bad_date["assessments"][0]["date"] = "20.10.2025";
    json not_a_list = organization_data();
    not_a_list["grades"] = "alle";

    std::vector<std::pair<json, std::string>> cases = {
        {broken_reference, "grades_schoolclass 7: school_year_id 999 -> grades_schoolyear fehlt"},
        {bad_decimal, "„weight“ in categories: \"abc\""},
        {bad_date, "„date“ in assessments: \"20.10.2025\""},
        {not_a_list, "grades ist keine Liste"},
    };
    for (const auto& [data, detail] : cases) {
        std::string message = refusal(organization_zip(data));
        EXPECT_THAT(message, StartsWith("Import fehlgeschlagen, es wurde nichts übernommen ("));
        EXPECT_THAT(message, HasSubstr(detail));
        EXPECT_EQ(count("grades_schoolyear"), 0);
        EXPECT_EQ(count("grades_student"), 0);
        EXPECT_EQ(count("grades_changelog"), 0);
        EXPECT_EQ(files_in_media(), 0u) << "the written photo is removed again";
    }

    records::GradeScaleTemplate existing;  // id 1, which the archive uses too
    existing.id = 1;
    existing.name = "Vorhanden";
    records::GradeScaleTemplateRepository(db()).insert(existing);
    EXPECT_THAT(
        refusal(organization_zip()),
        HasSubstr(on_postgres() ? "grades_gradescaletemplate_pkey"
                                : "(UNIQUE constraint failed: grades_gradescaletemplate.id)."));
    EXPECT_EQ(count("grades_schoolyear"), 0);
    EXPECT_EQ(files_in_media(), 0u);
}

// A small archive must not unpack to gigabytes in memory or in the media folder: sizes are
// checked before reading, and photos pass the checks of an uploaded photo.
TEST_F(DataImportTest, RefusesMembersThatUnpackTooLargeAndPhotosThatAreNoPictures) {
    const std::string pennrix = "pennrix-export-v1";
    const std::string random_bytes = [] {
        std::string bytes(core::MAX_IMAGE_BYTES + 1, '\0');
        std::uint32_t state = 2026;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }();
    // A padded PNG, so that only the size is wrong with it.
    const std::string oversized_photo = PHOTO_BYTES + random_bytes;
    const std::string forty_two_megapixels = testing::png_picture(7000, 6000, 1, 0);
    struct Case {
        const char* label;
        std::string archive;
        std::string message;
    };
    const std::string photo = "media/student_photos/40-40-foto.jpg";
    const std::vector<Case> cases{
        {"data document of spaces that packs a thousandfold",
         testing::zip_of({{"manifest.json", "{\"format\": \"pennrix-export-v1\"}"},
                          {"data/pennrix.json", "{" + std::string(3 << 20, ' ') + "}"}}),
         "Die Export-Datei ist beschädigt oder zu groß: „data/pennrix.json“ würde entpackt mehr "
         "Platz belegen als erlaubt."},
        {"member above the cap of any member",
         testing::zip_of({{"manifest.json", "{\"format\": \"pennrix-export-v1\"}"},
                          {"csv/noten-export.csv", std::string(65 << 20, 'x')}}),
         "Die Export-Datei ist beschädigt oder zu groß: „csv/noten-export.csv“ würde entpackt "
         "mehr Platz belegen als erlaubt."},
        {"photo above 10 MB",
         export_zip(pennrix, "data/pennrix.json", organization_data(), {{photo, oversized_photo}}),
         "Das Foto " + photo + " ist größer als 10 MB."},
        {"photo that is no picture",
         export_zip(pennrix, "data/pennrix.json", organization_data(), {{photo, "\xFF\xD8\xFF"}}),
         "Das Foto " + photo + " ist kein gültiges Bild (JPEG oder PNG) oder hat zu viele Pixel."},
        {"photo above the pixel limit",
         export_zip(pennrix, "data/pennrix.json", organization_data(),
                    {{photo, forty_two_megapixels}}),
         "Das Foto " + photo + " ist kein gültiges Bild (JPEG oder PNG) oder hat zu viele Pixel."},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(refusal(c.archive), HasSubstr(c.message)) << c.label;
        EXPECT_EQ(count("grades_student"), 0) << c.label;
        EXPECT_EQ(files_in_media(), 0u) << c.label;
    }
}

// Values that no form of the program would store make pages fail later; the import refuses them.
TEST_F(DataImportTest, RefusesValuesOutsideTheFieldsRules) {
    struct Case {
        const char* table;
        const char* key;
        json value;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"categories", "entry_type", "evil", "\"evil\""},
        {"assessments", "term", 9, "9"},
        {"grades", "value", "99.0", "\"99.0\""},
        {"grades", "points", "-1.00", "\"-1.00\""},
        {"grades", "participation_symbol", "++", "\"++\""},
        {"final_grades", "midyear_grade", 0, "0"},
        {"assessments", "threshold_1_percent", "100.01", "\"100.01\""},
        {"assessments", "point_step", "0.30", "\"0.30\""},
        {"categories", "weight", "0.00", "\"0.00\""},
        {"students", "first_name", std::string(81, 'x'), "\"" + std::string(59, 'x') + "…"},
        {"students", "notes", std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const Case& c : cases) {
        json data = organization_data();
        data[c.table][0][c.key] = c.value;
        EXPECT_EQ(refusal(organization_zip(data)),
                  "Die Datei ist beschädigt: „" + std::string(c.key) + "“ in " + c.table +
                      " hat den unzulässigen Wert " + c.shown + ".");
        EXPECT_EQ(count("grades_schoolyear"), 0);
        EXPECT_EQ(files_in_media(), 0u);
    }
}

TEST_F(DataImportTest, PhotoNamesNeverChooseTheFolderAndNeverOverwrite) {
    pennrix::testing::write_file(media_root() / "students/7/40-foto.jpg", "older file");
    json data = organization_data();
    json second = data["students"][0];
    second["id"] = 41;
    second["first_name"] = "Max";
    second["photo"] = "../../../../etc/evil.jpg";
    second["photo_export_path"] = "media/student_photos/41-evil.jpg";
    json third = second;
    third["id"] = 42;
    third["first_name"] = "Ida";
    third["photo"] = "students/7/..";
    third["photo_export_path"] = "media/student_photos/42-x.jpg";
    json fourth = second;  // a member the archive does not hold: no photo, no failure
    fourth["id"] = 43;
    fourth["first_name"] = "Leo";
    fourth["photo_export_path"] = "media/student_photos/43-missing.jpg";
    data["students"] = {data["students"][0], second, third, fourth};

    ImportCounts counts =
        import(export_zip("kardolin-organization-export-v1", "data/organization.json", data,
                          {{"media/student_photos/40-40-foto.jpg", PHOTO_BYTES},
                           {"media/student_photos/41-evil.jpg", png_photo(3)},
                           {"media/student_photos/42-x.jpg", png_photo(4)}}));

    records::StudentRepository students(db());
    std::string renamed = students.get(40).photo;
    EXPECT_THAT(renamed, ::testing::MatchesRegex("students/7/40-foto_[A-Za-z0-9]{7}\\.jpg"));
    EXPECT_EQ(pennrix::testing::read_file(media_root() / renamed), PHOTO_BYTES);
    EXPECT_EQ(pennrix::testing::read_file(media_root() / "students/7/40-foto.jpg"), "older file");
    EXPECT_EQ(students.get(41).photo, "students/7/evil.jpg");
    EXPECT_EQ(students.get(42).photo, "students/7/42.jpg");
    EXPECT_EQ(students.get(43).photo, "");
    EXPECT_EQ(count_of(counts, "Fotos"), 3);
}

}  // namespace
}  // namespace pennrix::reports
