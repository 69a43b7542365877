#include <gtest/gtest.h>

#include "db/connection.h"
#include "records/final_grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records/observation_repository.h"
#include "services/history/change_logging.h"
#include "services/history/grade_audit.h"
#include "services_test_support.h"
#include "support/failing_trigger.h"

namespace pennrix::services {
namespace {

using records::ChangeLog;
using records::EntryType;
using testing::day;
using testing::dec;

// The three parts of an entry that differ from case to case. The defaulted comparison lets whole
// vectors be checked at once, including their order.
struct Written {
    std::string label;
    std::string old_value;
    std::string new_value;
    bool operator==(const Written&) const = default;
};

// GoogleTest uses this operator to print the values when a comparison fails; without it the output
// would be raw bytes.
std::ostream& operator<<(std::ostream& out, const Written& w) {
    return out << "(" << w.label << ", " << w.old_value << ", " << w.new_value << ")";
}

// Keeps the order it is given: field order for the result of `log_changes`, newest first for
// entries from `stored()`.
std::vector<Written> written(const std::vector<ChangeLog>& entries) {
    std::vector<Written> result;
    for (const ChangeLog& entry : entries)
        result.push_back({entry.field_label, entry.old_value, entry.new_value});
    return result;
}

class HistoryWritersTest : public testing::ServicesTest {
  protected:
    HistoryWritersTest() {
        year = add_year("2026/27", "2026-09-01", true);
        klasse = add_class(year.id, "2A");
        fach = add_subject(klasse.id, "Mathematik");
        student = add_student(klasse.id, "Muster", "Mia");
    }

    std::vector<ChangeLog> stored() { return records::ChangeLogRepository(db()).list(); }

    records::SchoolYear year;
    records::SchoolClass klasse;
    records::ClassGroup fach;
    records::Student student;
};

// An unknown key comes back unchanged, so an entry of an unfamiliar type still has something to
// show.
TEST(ObjectTypeLabel, KnownKeysAndBareKeys) {
    EXPECT_EQ(object_type_label("grade_scale_template"), "Notenschlüssel");
    EXPECT_EQ(object_type_label("final_grade"), "Abschlussnote");
    EXPECT_EQ(object_type_label("unbekannt"), "unbekannt");
}

// The text depends on the kind of field. Choices show their label, flags "ja" or "nein", dates day
// first, and numbers lose trailing zeros and get a decimal comma, so 92.50 becomes "92,5".
// References show the name of the record they point to, which is why the scale is saved first. The
// edited assessment is never saved, so its own fields are read from the object passed in.
TEST_F(HistoryWritersTest, DisplayTextsFollowTheFieldKinds) {
    records::GradeScaleTemplate scale;
    scale.name = "Streng";
    records::GradeScaleTemplateRepository(db()).save(scale);
    auto category = this->category(fach.id, "Tests", EntryType::POINTS, "2.00");
    category.grade_scale_template_id = scale.id;
    records::Assessment test = assessment(category, "1.00", records::Term::SECOND, "92.50");
    test.point_step = dec("0.50");
    test.date = day("2026-09-07");
    records::Assessment odd_step = test;
    // 0.30 is not one of the steps with a label, so the stored number is shown as it is, with its
    // point and trailing zero.
    odd_step.point_step = dec("0.30");
    student.photo = "schueler/mia.jpg";
    records::StudentObservation observation;
    observation.class_group_id = fach.id;
    records::FinalGrade final_grade;
    // Only the midyear grade is set. The final grade stays unset and must show as an empty text,
    // not as a zero.
    final_grade.midyear_grade = 2;

    struct Case {
        std::string shown;
        std::string expected;
    };
    const Case cases[] = {
        {display_field_value(db(), test, "term"), "2. Halbjahr"},
        {display_field_value(db(), category, "entry_type"), "Punkte"},
        {display_field_value(db(), test, "point_step"), "Halbe Punkte"},
        {display_field_value(db(), odd_step, "point_step"), "0.30"},
        {display_field_value(db(), year, "is_active"), "ja"},
        {display_field_value(db(), category, "is_active"), "ja"},
        {display_field_value(db(), test, "date"), "07.09.2026"},
        {display_field_value(db(), category, "weight"), "2"},
        {display_field_value(db(), test, "max_points"), "92,5"},
        {display_field_value(db(), test, "threshold_1_percent"), "90"},
        {display_field_value(db(), test, "notes"), ""},
        {display_field_value(db(), test, "category"), "Tests"},
        {display_field_value(db(), category, "grade_scale_template"), "Streng"},
        {display_field_value(db(), klasse, "school_year"), "2026/27"},
        {display_field_value(db(), observation, "class_group"), "2A - Mathematik"},
        {display_field_value(db(), student, "photo"), "schueler/mia.jpg"},
        {display_field_value(db(), final_grade, "midyear_grade"), "2"},
        {display_field_value(db(), final_grade, "final_grade"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, c.expected);
    // A misspelt field name throws instead of giving an empty text, which would look like an unset
    // field.
    EXPECT_THROW(display_field_value(db(), year, "nope"), std::out_of_range);
}

TEST_F(HistoryWritersTest, OnlyChangedDisplayTextsAreLogged) {
    auto category = this->category(fach.id, "Tests", EntryType::NOTE, "2.00");
    auto before = change_snapshot(db(), category, CATEGORY_FIELDS);
    // With nothing edited, both sides give the same texts and no entry is made.
    EXPECT_TRUE(log_changes(db(), category, before, CATEGORY_FIELDS, OBJECT_CATEGORY).empty());
    // The stored spelling changes from 2.00 to 2, but both display as "2". Since texts are
    // compared, this edit leaves no trace in the log.
    category.weight = dec("2");  // re-entered as "2"
    records::GradeCategoryRepository(db()).save(category);
    EXPECT_TRUE(log_changes(db(), category, before, CATEGORY_FIELDS, OBJECT_CATEGORY).empty());
    EXPECT_TRUE(stored().empty());

    auto year_before = change_snapshot(db(), year, SCHOOL_YEAR_FIELDS);
    year.name = "2026/2027";
    records::SchoolYearRepository(db()).save(year);
    EXPECT_EQ(written(log_changes(db(), year, year_before, SCHOOL_YEAR_FIELDS, OBJECT_SCHOOL_YEAR)),
              (std::vector<Written>{{"Name", "2026/27", "2026/2027"}}));

    auto student_before = change_snapshot(db(), student, STUDENT_FIELDS);
    student.is_active = false;
    records::StudentRepository(db()).save(student);
    // Replaces the earlier snapshot after the deactivation is saved, so only the way back from
    // "nein" to "ja" is compared. Setting the already empty notes to an empty text adds no entry.
    student_before = change_snapshot(db(), student, STUDENT_FIELDS);
    student.is_active = true;
    student.notes = "";
    records::StudentRepository(db()).save(student);
    EXPECT_EQ(written(log_changes(db(), student, student_before, STUDENT_FIELDS, OBJECT_STUDENT)),
              (std::vector<Written>{{"Aktiv", "nein", "ja"}}));
}

TEST_F(HistoryWritersTest, MovedAndRenamedClassLogsBothFieldsWithItsOldYear) {
    auto older = add_year("2025/26", "2025-09-01");
    // Has to be read before the class moves. Built afterwards, it would name 2025/26, and the
    // entry would no longer appear under the year the class was in.
    std::string context = change_context(db(), klasse);
    auto before = change_snapshot(db(), klasse, SCHOOL_CLASS_FIELDS);
    klasse.school_year_id = older.id;
    klasse.name = "2B";
    records::SchoolClassRepository(db()).save(klasse);
    auto entries =
        log_changes(db(), klasse, before, SCHOOL_CLASS_FIELDS, OBJECT_SCHOOL_CLASS, context);
    EXPECT_EQ(written(entries),
              (std::vector<Written>{{"Schuljahr", "2026/27", "2025/26"}, {"Klasse", "2A", "2B"}}));
    ASSERT_EQ(stored().size(), 2u);
    // The label comes from the record after the edit, so both entries name the class "2B", while
    // the context passed in still holds the old year.
    EXPECT_EQ(stored()[0].object_label, "2B");
    EXPECT_EQ(stored()[0].context, "2026/27");
    EXPECT_EQ(stored()[0].object_type, "school_class");
}

TEST_F(HistoryWritersTest, FinalGradeEntriesAndContext) {
    records::FinalGradeRepository repository(db());
    records::FinalGrade grade = repository.find_or_create(student.id, fach.id).record;
    std::string context = change_context(db(), grade);
    EXPECT_EQ(context, "2026/27 · 2A · Mathematik");
    // The snapshot is taken inside the loop, so the two edits chain: empty to 2, then 2 to 3.
    // `stored()` returns them in reverse, the later one first.
    for (std::int64_t value : {2, 3}) {
        auto before = change_snapshot(db(), grade, FINAL_GRADE_FIELDS);
        grade.midyear_grade = value;
        repository.save(grade);
        log_changes(db(), grade, before, FINAL_GRADE_FIELDS, OBJECT_FINAL_GRADE, context);
    }
    auto entries = stored();
    EXPECT_EQ(written(entries),
              (std::vector<Written>{{"Schulnachricht", "2", "3"}, {"Schulnachricht", "", "2"}}));
    EXPECT_EQ(entries[0].object_label, "Muster, Mia - 2A - Mathematik");
}

// A deletion has no new value. The details of what went with the record are put in the old value,
// and the returned entry is also the one that is stored.
TEST_F(HistoryWritersTest, DeletionEntryCarriesTheDetails) {
    ChangeLog entry = log_deletion(db(), student, OBJECT_STUDENT, change_context(db(), student),
                                   "3 Noten; 1 Beobachtung");
    EXPECT_EQ(entry.field_label, "Gelöscht");
    EXPECT_EQ(entry.old_value, "3 Noten; 1 Beobachtung");
    EXPECT_EQ(entry.new_value, "");
    EXPECT_EQ(entry.object_label, "Muster, Mia");
    EXPECT_EQ(entry.context, "2026/27 · 2A");
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(HistoryWritersTest, ChangeAndEntriesAreStoredTogetherOrNotAtAll) {
    pennrix::testing::add_failing_trigger(db(), "refuse", "BEFORE INSERT", "grades_changelog");
    auto before = change_snapshot(db(), year, SCHOOL_YEAR_FIELDS);
    EXPECT_ANY_THROW({
        db::Transaction transaction(db());
        year.name = "2026/2027";
        records::SchoolYearRepository(db()).save(year);
        log_changes(db(), year, before, SCHOOL_YEAR_FIELDS, OBJECT_SCHOOL_YEAR);
        transaction.commit();
    });
    EXPECT_EQ(records::SchoolYearRepository(db()).get(year.id).name, "2026/27");
}

// An audit entry is written when at least one value differs, and it then records the unchanged
// ones too, such as the empty participation symbol. An unset old grade stays unset in the entry
// and is not turned into a number.
TEST_F(HistoryWritersTest, GradeAuditComparesValuesAndWritesAllFive) {
    auto category = this->category(fach.id, "Tests");
    auto test = assessment(category, "1.00");
    records::GradeRepository grades(db());
    records::Grade grade = grades.find_or_create(student.id, test.id).record;

    auto before = grade_audit_snapshot(grade);
    grade.value = dec("2.0");
    grade.comment = "gut.";
    grades.save(grade);
    auto entry = log_grade_change(db(), grade, before);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->old_value);
    EXPECT_EQ(entry->new_value->str(), "2.0");
    EXPECT_EQ(entry->new_comment, "gut.");
    EXPECT_EQ(entry->old_participation_symbol, "");

    before = grade_audit_snapshot(grade);
    // Numbers are compared by value, so going from 2.0 to 2 counts as no change, and the returned
    // optional is empty.
    grade.value = dec("2");  // the same number
    grades.save(grade);
    EXPECT_FALSE(log_grade_change(db(), grade, before));
    // Alters the snapshot instead of the grade, which makes the excused flag the only difference.
    // That alone is enough for a second entry.
    before.is_excused = true;
    EXPECT_TRUE(log_grade_change(db(), grade, before));
    EXPECT_EQ(records::GradeAuditLogRepository(db()).list_by_grade(grade.id).size(), 2u);
}

// Raising the maximum from 20 to 24 points shifts computed grades without touching any result. 18
// points fall from 90 % to 75 % and 20 points from 100 % to 83 %. The entries belong to the
// assessment, since that is the record that was edited.
TEST_F(HistoryWritersTest, AssessmentEditLogsTheGradesItShifts) {
    auto category = this->category(fach.id, "Tests", EntryType::POINTS);
    auto test = assessment(category, "1.00", records::Term::FIRST, "20.00");
    auto ben = add_student(klasse.id, "Berg", "Ben");
    auto eva = add_student(klasse.id, "Egger", "Eva");
    auto zoe = add_student(klasse.id, "Zach", "Zoe");
    result(student.id, test.id, std::nullopt, "", "18.00");    // 1 -> 3 (75 % of 24)
    result(ben.id, test.id, std::nullopt, "", "20.00");        // 1 -> 2 (83 %)
    result(eva.id, test.id, std::nullopt);                     // no points: nothing
    result(zoe.id, test.id, std::nullopt, "", "18.00", true);  // excused: nothing

    // Must run before the new maximum is saved, because `log_grade_effects` compares these grades
    // with those computed afterwards. It holds all four students, including the two for whom no
    // entry is expected.
    auto before = effective_grades(db(), test);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0].student.last_name, "Berg");  // result order
    test.max_points = dec("24.00");
    records::AssessmentRepository(db()).save(test);
    auto entries = log_grade_effects(db(), test, before, "2026/27 · 2A · Mathematik");
    EXPECT_EQ(written(entries),
              (std::vector<Written>{{"Note Berg Ben (automatisch)", "1", "2"},
                                    {"Note Muster Mia (automatisch)", "1", "3"}}));
    EXPECT_EQ(entries[0].object_type, "assessment");
    EXPECT_EQ(entries[0].object_label, test.title);
    EXPECT_EQ(grade_value_text(dec("1.50")), "1,5");
    // A missing grade is shown as a dash here, unlike the empty text an unset field gets in
    // `display_field_value`.
    EXPECT_EQ(grade_value_text(std::nullopt), "-");
}

}  // namespace
}  // namespace pennrix::services
