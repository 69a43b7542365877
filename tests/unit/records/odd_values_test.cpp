#include <gtest/gtest.h>

#include "core/log.h"
#include "records/detail/stored_values.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

// Stored values no save rule writes, as a foreign import or a hand-edited file may leave them.
class OddStoredValues : public testing::RecordsTest {
  protected:
    OddStoredValues() {
        SchoolYear year = add_year("2025/26", "2025-09-01");
        group = add_subject(add_class(year.id, "1A").id, "Mathematik");
        category = add_category(group.id, "Tests", EntryType::NOTE);
        good = add_assessment(category, "Gut");
        odd = add_assessment(category, "Halbjahr 3");
        student = add_student(std::nullopt, "Muster", "Mia");
        grade = add_grade(student.id, good.id, testing::dec("2.0"));
        // Set after the records are built, so the list starts with what the test itself causes.
        // Other levels are ignored.
        core::logger().set_writer([this](const core::LogRecord& record) {
            if (record.level == core::LogLevel::Warning)
                warnings.push_back(record.message);
        });
    }
    // The logger is shared and the writer holds `this`; without the reset, later messages would be
    // written into a destroyed fixture.
    ~OddStoredValues() override { core::logger().set_writer({}); }

    void run(const std::string& sql) { db().exec(sql); }

    ClassGroup group;
    GradeCategory category;
    Assessment good;
    Assessment odd;
    Student student;
    Grade grade;
    std::vector<std::string> warnings;
};

TEST_F(OddStoredValues, ListsLeaveOutUnreadableRowsWithOneWarning) {
    // Bypasses save, so the row really holds a term that is neither the first nor the second.
    // `good` stays readable and shows that the rest of the list survives.
    run("UPDATE grades_assessment SET term = 3 WHERE id = " + std::to_string(odd.id));
    GradeCategory strange = add_category(group.id, "Seltsam");
    run("UPDATE grades_gradecategory SET entry_type = 'punkte' WHERE id = " +
        std::to_string(strange.id));

    auto assessments = AssessmentRepository(db()).list_by_class_group(group.id);
    ASSERT_EQ(assessments.size(), 1u);
    EXPECT_EQ(assessments[0].title, "Gut");
    auto categories = GradeCategoryRepository(db()).list_by_class_group(group.id);
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].name, "Tests");
    // One warning for each of the two list calls. The first gives the number of rows left out and
    // names the column, so that the bad value can be found.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("1 Zeile(n)"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("term"), std::string::npos) << warnings[0];

    // A page about exactly that record cannot be shown; the lookup says why.
    EXPECT_THROW(AssessmentRepository(db()).get(odd.id), detail::UnreadableValue);
}

TEST_F(OddStoredValues, UnreadableOptionalDecimalReadsAsNotEntered) {
    if (on_postgres())
        GTEST_SKIP() << "a server column holds only numbers";
    run("UPDATE grades_grade SET value = 'zwei', points = '1,5' WHERE id = " +
        std::to_string(grade.id));
    auto grades = GradeRepository(db()).list_by_assessment(good.id);
    ASSERT_EQ(grades.size(), 1u);
    EXPECT_FALSE(grades[0].value);
    EXPECT_FALSE(grades[0].points);
    EXPECT_EQ(warnings.size(), 2u);

    // A required decimal has no such reading: the row is left out.
    run("UPDATE grades_assessment SET weight = 'viel' WHERE id = " + std::to_string(good.id));
    EXPECT_EQ(AssessmentRepository(db()).list_by_category(category.id).size(), 1u);
}

}  // namespace
}  // namespace pennrix::records
