// Year-end rollover: suggested names and dates, the checks of the posted page, the copying.
#include <gtest/gtest.h>

#include "records/grade_scale_template_repository.h"
#include "services/rollover/carry_over.h"
#include "services/rollover/names.h"
#include "services/rollover/plan.h"
#include "support/failing_trigger.h"
#include "unit/records/records_test_support.h"

namespace pennrix::services {
namespace {

using records::testing::day;
using records::testing::dec;

// Only digits at the start count, and the rest is kept as it is. Leading zeros are lost, so "05C"
// becomes "6C", and a carry may add a digit, as from "9B" to "10B". A name without a leading
// number is returned unchanged.
TEST(RolloverNames, ClassNamesCountUpTheirLeadingNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"2A_1", "3A_1"},
        {"4H", "5H"},
        {"9B", "10B"},
        {"05C", "6C"},
        {"Kunst", "Kunst"},
        {"", ""},
        {"99", "100"},
        {"00x", "1x"},
        {"12345678901234567899a", "12345678901234567900a"},  // beyond 64 bits
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(increment_class_name(name), expected) << name;
}

// The second part wraps at the century, so "2098/99" gives "2099/00". Any other form, even with
// one extra space or the letter O in place of a zero, gives an empty text, meaning that no name is
// suggested.
TEST(RolloverNames, SchoolYearNamesOnlyInTheShortForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"2025/26", "2026/27"}, {"2009/10", "2010/11"},
        {"1999/00", "2000/01"}, {"2098/99", "2099/00"},
        {"2025/2026", ""},      {"2025-26", ""},
        {"2025/26 ", ""},       {" 2025/26", ""},
        {"2O25/26", ""},        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(increment_school_year_name(name), expected) << name;
}

TEST(RolloverNames, DatesMoveOneYearUnless29February) {
    auto [start, end] = next_year_dates(day("2025-09-01"), day("2026-07-05"));
    EXPECT_EQ(start.iso(), "2026-09-01");
    EXPECT_EQ(end.iso(), "2027-07-05");

    // If either date is 29 February, both are returned unchanged. Moving only the other one would
    // stretch or shrink the year: here the end would become 2025-07-05 while the start stayed in
    // 2024.
    auto [leap_start, leap_end] = next_year_dates(day("2024-02-29"), day("2024-07-05"));
    EXPECT_EQ(leap_start.iso(), "2024-02-29");
    EXPECT_EQ(leap_end.iso(), "2024-07-05");
    auto [other_start, other_end] = next_year_dates(day("2023-09-01"), day("2024-02-29"));
    EXPECT_EQ(other_start.iso(), "2023-09-01");
    EXPECT_EQ(other_end.iso(), "2024-02-29");
    // Into a leap year 29 February does not occur on the old side, so nothing blocks.
    EXPECT_EQ(next_year_dates(day("2023-02-28"), day("2023-07-01")).first.iso(), "2024-02-28");
}

// Lowering only ASCII letters would leave the umlauts as they are, and "3Ä" and "3ä" would then
// pass as different class names.
TEST(RolloverNames, LowerCaseCoversUmlauts) {
    EXPECT_EQ(unicode_lower("3A ÄÖÜ ß"), "3a äöü ß");
}

// Starts with one active year and two classes without students, so each test adds just the records
// it needs.
class RolloverTest : public records::testing::RecordsTest {
  protected:
    RolloverTest() {
        old_year = add_year("2025/26", "2025-09-01", true);
        class_2a = add_class(old_year.id, "2A_1");
        class_2b = add_class(old_year.id, "2B");
    }

    ClassChoice choice(const records::SchoolClass& school_class, bool taken,
                       const std::string& name) {
        return {school_class, taken, name};
    }

    // Fills in valid dates, so a case built with it can only fail because of its year name or its
    // classes. Cases about dates write out the whole input instead.
    RolloverInput input(std::string name, std::vector<ClassChoice> classes = {}) {
        return {std::move(name), "2026-09-01", "2027-07-05", std::move(classes)};
    }

    records::SchoolYear old_year;
    records::SchoolClass class_2a;
    records::SchoolClass class_2b;
};

// Problems are collected rather than stopping at the first: year name, then dates, then class
// names. Class names are trimmed and compared without regard to case, and a duplicate is reported
// in the later spelling, so "3a" and " 3A " give a message about 3A. Classes that are not taken
// along are ignored, even if their name is empty or would be a duplicate.
TEST_F(RolloverTest, ChecksReportEveryProblemInOrder) {
    struct Case {
        const char* what;
        RolloverInput input;
        std::vector<std::string> messages;
    };
    // One character over the limit of 32. The class name case below does the same with 81
    // characters against 80.
    const std::string too_long_year(33, 'x');
    std::vector<Case> cases = {
        {"valid", input("2026/27", {choice(class_2a, true, "3A_1")}), {}},
        {"nothing posted",
         {"", "", "", {choice(class_2a, true, ""), choice(class_2b, false, "")}},
         {"Bitte einen Namen für das neue Schuljahr angeben.",
          "Bitte Beginn und Ende des neuen Schuljahrs angeben.",
          "Bitte einen neuen Namen für 2A_1 angeben."}},
        {"existing year", input("2025/26"), {"Das Schuljahr 2025/26 existiert bereits."}},
        {"another spelling of the year", input("2025/2026"), {}},
        {"one date missing",
         {"2026/27", "2026-09-01", "", {}},
         {"Bitte Beginn und Ende des neuen Schuljahrs angeben."}},
        {"impossible date",
         {"2026/27", "2026-09-31", "2027-07-05", {}},
         {"Bitte Beginn und Ende als gültige Daten angeben (Jahr-Monat-Tag, etwa 2026-09-07)."}},
        {"year name too long",
         input(too_long_year),
         {"Der Name des Schuljahrs darf höchstens 32 Zeichen haben."}},
        {"same name in other case",
         input("2026/27", {choice(class_2a, true, "3a"), choice(class_2b, true, " 3A ")}),
         {"Der Klassenname 3A ist doppelt vergeben."}},
        {"umlauts count as letters",
         input("2026/27", {choice(class_2a, true, "3Ä"), choice(class_2b, true, "3ä")}),
         {"Der Klassenname 3ä ist doppelt vergeben."}},
        {"untaken classes are not checked",
         input("2026/27", {choice(class_2a, true, "3A"), choice(class_2b, false, "3a")}),
         {}},
        {"class name too long",
         input("2026/27", {choice(class_2a, true, std::string(81, 'k'))}),
         {"Der neue Name für 2A_1 darf höchstens 80 Zeichen haben."}},
    };
    for (const auto& test : cases) {
        auto plan = plan_rollover(db(), test.input);
        EXPECT_EQ(plan.messages, test.messages) << test.what;
    }

    // A valid input also yields the data for the copy: a transfer for each class taken along, with
    // its name trimmed, and a year with parsed dates.
    auto plan = plan_rollover(
        db(), input("2026/27", {choice(class_2a, true, " 3A_1 "), choice(class_2b, false, "")}));
    ASSERT_EQ(plan.transfers.size(), 1u);
    EXPECT_EQ(plan.transfers[0].old_class.id, class_2a.id);
    EXPECT_EQ(plan.transfers[0].new_name, "3A_1");
    EXPECT_EQ(plan.year.name, "2026/27");
    EXPECT_EQ(plan.year.starts_on.iso(), "2026-09-01");
    EXPECT_EQ(plan.year.ends_on.iso(), "2027-07-05");
}

TEST_F(RolloverTest, CopiesActiveStudentsSubjectsAndActiveCategoriesOnly) {
    records::GradeScaleTemplate scale;
    scale.name = "Streng";
    records::GradeScaleTemplateRepository(db()).save(scale);
    auto mia = add_student(class_2a.id, "Muster", "Mia");
    mia.email = "mia@example.at";
    mia.photo = "students/1/mia.jpg";
    mia.notes = "Brille";
    mia.external_id = "X1";
    records::StudentRepository(db()).save(mia);
    // An inactive student must stay behind in the old class, so the summary counts one copied
    // student and not two.
    auto left = add_student(class_2a.id, "Weg", "Wanda");
    left.is_active = false;
    records::StudentRepository(db()).save(left);
    auto math = add_subject(class_2a.id, "Mathematik");
    // Notes and the active term belong to the old year. They are set to unusual values here so the
    // checks below can tell that the copy starts with empty notes and the first term.
    math.notes = "Buch S. 4";
    math.active_term = records::Term::SECOND;
    records::ClassGroupRepository(db()).save(math);
    auto tests = add_category(math.id, "Tests", records::EntryType::POINTS);
    tests.weight = dec("2.50");
    tests.grade_scale_template_id = scale.id;
    records::GradeCategoryRepository(db()).save(tests);
    auto old_category = add_category(math.id, "Alt", records::EntryType::NOTE);
    old_category.is_active = false;
    records::GradeCategoryRepository(db()).save(old_category);
    // The assessment and its grade exist only to show that they are not carried over. The counts
    // at the end must still be one each.
    auto assessment = add_assessment(tests, "Test 1");
    add_grade(mia.id, assessment.id, dec("2.0"));

    records::SchoolYear year;
    year.name = "2026/27";
    year.starts_on = day("2026-09-01");
    year.ends_on = day("2027-07-05");
    // Saves the new year as well and writes its id back into `year`, which the checks below use to
    // find the copied classes.
    auto summary = start_school_year(db(), year, {{class_2a, "3A_1"}});

    auto years = records::SchoolYearRepository(db()).list();
    ASSERT_EQ(years.size(), 2u);
    // Exactly one of the two years may be active afterwards, so the old one has to lose its flag
    // in the same step.
    EXPECT_TRUE(years[0].is_active);
    EXPECT_EQ(years[0].name, "2026/27");
    EXPECT_FALSE(years[1].is_active);

    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].old_class.id, class_2a.id);
    EXPECT_EQ(summary[0].new_class.name, "3A_1");
    EXPECT_EQ(summary[0].new_class.school_year_id, year.id);
    EXPECT_EQ(summary[0].students_copied, 1);
    auto new_classes = records::SchoolClassRepository(db()).list_by_year(year.id);
    ASSERT_EQ(new_classes.size(), 1u);

    auto students = records::StudentRepository(db()).list_by_class(new_classes[0].id);
    ASSERT_EQ(students.size(), 1u);
    EXPECT_EQ(students[0].first_name, "Mia");
    EXPECT_EQ(students[0].email, "mia@example.at");
    // The path is copied as text, so the old and the new student record name the same photo. Code
    // that deletes or replaces a photo has to reckon with both.
    EXPECT_EQ(students[0].photo, "students/1/mia.jpg");
    EXPECT_EQ(students[0].notes, "Brille");
    EXPECT_EQ(students[0].external_id, "X1");
    EXPECT_TRUE(students[0].is_active);

    auto subjects = records::ClassGroupRepository(db()).list_by_class(new_classes[0].id);
    ASSERT_EQ(subjects.size(), 1u);
    EXPECT_EQ(subjects[0].subject, "Mathematik");
    // The subject's name follows the new class name, while the subject text itself stays the same.
    EXPECT_EQ(subjects[0].name, "3A_1");
    EXPECT_EQ(subjects[0].school_year_id, year.id);
    EXPECT_EQ(subjects[0].notes, "");
    EXPECT_EQ(subjects[0].active_term, records::Term::FIRST);
    auto categories = records::GradeCategoryRepository(db()).list_by_class_group(subjects[0].id);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].name, "Tests");
    EXPECT_EQ(categories[0].weight, dec("2.50"));
    EXPECT_EQ(categories[0].entry_type, records::EntryType::POINTS);
    // The category keeps pointing to the same grade scale; the scale itself is not tied to a year
    // and needs no copy.
    EXPECT_EQ(categories[0].grade_scale_template_id, scale.id);
    EXPECT_TRUE(records::AssessmentRepository(db()).list_by_class_group(subjects[0].id).empty());

    // The old year keeps everything.
    EXPECT_EQ(records::StudentRepository(db()).list_by_class(class_2a.id).size(), 2u);
    EXPECT_EQ(count("grades_grade"), 1);
    EXPECT_EQ(count("grades_assessment"), 1);
}

TEST_F(RolloverTest, AFailureWhileCopyingLeavesTheDatabaseAsBefore) {
    add_student(class_2a.id, "Muster", "Mia");
    add_student(class_2b.id, "Fehler", "Fritz");
    // Forces the copy of the second class's student to fail, after the first class is copied.
    pennrix::testing::add_failing_trigger(
        db(), "fail_copy", "BEFORE INSERT", "grades_student",
        "NEW.last_name = 'Fehler' AND "
        "(SELECT COUNT(*) FROM grades_student WHERE last_name = 'Fehler') > 0");

    records::SchoolYear year;
    year.name = "2026/27";
    year.starts_on = day("2026-09-01");
    year.ends_on = day("2027-07-05");
    EXPECT_THROW(start_school_year(db(), year, {{class_2a, "3A"}, {class_2b, "3B"}}),
                 db::DatabaseError);

    auto years = records::SchoolYearRepository(db()).list();
    ASSERT_EQ(years.size(), 1u);
    EXPECT_TRUE(years[0].is_active);
    EXPECT_EQ(count("grades_schoolclass"), 2);
    EXPECT_EQ(count("grades_student"), 2);
    EXPECT_EQ(count("grades_classgroup"), 0);
}

}  // namespace
}  // namespace pennrix::services
