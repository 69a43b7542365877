/*
 * Checks the texts shown to the teacher and the conversions between stored values, enum values and
 * labels. The records are built in memory and no repository is used, so fields that a case does
 * not set keep the defaults of their type. The main concern is precedence: which of several filled
 * fields a text uses, and what it falls back to when they are empty.
 */
#include <gtest/gtest.h>

#include "records/choices.h"
#include "records/grading.h"
#include "records/history.h"
#include "records/school_structure.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::day;
using testing::dec;

TEST(SchoolProfileDisplayName, FallsBackFromTeacherToSchoolToProgram) {
    // The third case has a last name only: the result must not begin with the space that joins the
    // two names.
    struct Case {
        std::string first, last, school, expected;
    };
    const Case cases[] = {
        {"Anna", "Lehrerin", "BG Graz", "Anna Lehrerin"},
        {"Anna", "", "BG Graz", "Anna"},
        {"", "Lehrerin", "", "Lehrerin"},
        {"", "", "BG Graz", "BG Graz"},
        {"", "", "", "Pennrix"},
    };
    for (const Case& c : cases) {
        SchoolProfile profile;
        profile.teacher_first_name = c.first;
        profile.teacher_last_name = c.last;
        profile.school_name = c.school;
        EXPECT_EQ(text_form(profile), c.expected);
    }
}

TEST(TextForms, NameRecordsAsTheTeacherReadsThem) {
    ClassGroup group;
    group.name = "1A";
    group.subject = "Mathematik";
    Student student;
    student.first_name = "Mia";
    student.last_name = "Muster";
    StudentObservation observation;
    observation.date = day("2026-06-01");

    EXPECT_EQ(text_form(group), "1A - Mathematik");
    EXPECT_EQ(text_form(student), "Muster, Mia");
    EXPECT_EQ(text_form(student, group), "Muster, Mia - 1A - Mathematik");
    EXPECT_EQ(text_form(observation, student), "Muster, Mia - 2026-06-01");

    Assessment assessment;
    assessment.title = "Schularbeit 1";
    assessment.max_points = dec("40.00");
    Grade grade;
    grade.points = dec("32.00");
    // No value is entered, so the grade is computed: 32 of 40 points are 80 percent, which the
    // default thresholds turn into a 2. A computed grade is shown as a whole number, an entered
    // one with its decimal place, as the next check shows.
    EXPECT_EQ(text_form(grade, student, assessment, EntryType::POINTS),
              "Muster, Mia - Schularbeit 1: 2");
    // An entered value takes precedence over the points, which are still set.
    grade.value = dec("1.0");
    EXPECT_EQ(text_form(grade, student, assessment, EntryType::POINTS),
              "Muster, Mia - Schularbeit 1: 1.0");
    // Being excused outranks both: a dash is shown although value and points remain filled.
    grade.is_excused = true;
    EXPECT_EQ(text_form(grade, student, assessment, EntryType::POINTS),
              "Muster, Mia - Schularbeit 1: -");
}

TEST(TextForms, HistoryEntriesShowUtcMinutes) {
    ChangeLog change;
    change.object_label = "Muster, Mia";
    change.field_label = "Vorname";
    change.changed_at = *core::Timestamp::parse_stored("2026-06-01 10:15:42.123456");
    EXPECT_EQ(text_form(change), "Muster, Mia: Vorname am 2026-06-01 10:15");

    GradeAuditLog audit;
    // Seconds are cut off, not rounded. Rounding 23:59:59 to the minute would show midnight of the
    // following day.
    audit.changed_at = *core::Timestamp::parse_stored("2026-06-01 23:59:59");
    EXPECT_EQ(text_form(audit, "Muster, Mia - Schularbeit 1: 2"),
              "Muster, Mia - Schularbeit 1: 2 am 2026-06-01 23:59");
}

TEST(Choices, ReadStoredValuesAndRefuseOthers) {
    EXPECT_EQ(entry_type_from_value("participation"), EntryType::PARTICIPATION);
    EXPECT_EQ(entry_type_label(EntryType::POINTS), "Punkte");
    // Punkte is the label, not the stored value; labels are not accepted in its place.
    EXPECT_FALSE(entry_type_from_value("Punkte"));
    EXPECT_EQ(term_from_number(2), Term::SECOND);
    EXPECT_FALSE(term_from_number(0));
    EXPECT_EQ(term_label(Term::FIRST), "1. Halbjahr");
    EXPECT_EQ(participation_symbol_from_text("~-"), ParticipationSymbol::NEUTRAL_MINUS);
    EXPECT_FALSE(participation_symbol_from_text(""));
    // The result is a pointer and is dereferenced in the following check, so a null has to end the
    // test here.
    ASSERT_NE(find_point_step(dec("0.5")), nullptr);
    EXPECT_EQ(find_point_step(dec("0.5"))->label, "Halbe Punkte");
    EXPECT_EQ(find_point_step(dec("0.3")), nullptr);
}

TEST(RecordInfo, LooksUpFieldLabelsAndRefusesUnknownFields) {
    EXPECT_EQ(Assessment::info().field_label("threshold_1_percent"), "Note 1 ab %");
    EXPECT_EQ(ClassGroup::info().label_plural, "Fächer");
    // An unknown field name throws, so a misspelt one cannot pass as an empty label.
    EXPECT_THROW(Assessment::info().field_label("thresholds"), std::out_of_range);
}

}  // namespace
}  // namespace pennrix::records
