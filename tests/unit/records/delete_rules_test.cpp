#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/errors.h"
#include "db/connection.h"
#include "records/delete_refused.h"
#include "records/final_grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records/observation_repository.h"
#include "records/table_rows.h"
#include "records/subject_note_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

// The count comparisons see only the tables listed here, so a new table has to be added or its
// changes go unnoticed.
const std::vector<std::string> TABLES = {
    "grades_schoolyear",         "grades_schoolclass",
    "grades_classgroup",         "grades_student",
    "grades_gradescaletemplate", "grades_gradecategory",
    "grades_assessment",         "grades_grade",
    "grades_gradeauditlog",      "grades_finalgrade",
    "grades_studentsubjectnote", "grades_studentobservation",
    "grades_changelog",
};

// Two classes of one year. Class 1A: subject Mathematik with a category (suggesting a template),
// an assessment and student Mia's grade with an audit entry; Mia's final grade, subject note and
// observation on Mathematik. Class 1B: subject Deutsch with its own grade for Max, and Max's
// observation that names 1A's Mathematik. One change log entry.
class DeleteRules : public testing::RecordsTest {
  public:  // the case table reaches into the fixture
    // Parents are created before their children, because each child stores the id its parent
    // received on saving.
    DeleteRules() {
        year = add_year("2025/26", "2025-09-01", true);
        class_a = add_class(year.id, "1A");
        class_b = add_class(year.id, "1B");
        maths = add_subject(class_a.id, "Mathematik");
        german = add_subject(class_b.id, "Deutsch");
        mia = add_student(class_a.id, "Muster", "Mia");
        max = add_student(class_b.id, "Moser", "Max");

        // The template must be saved before the category can take its id. The category already
        // exists by then, so it is saved a second time to store the reference.
        scale.name = "Standard";
        GradeScaleTemplateRepository(db()).save(scale);
        category = add_category(maths.id, "Schularbeit");
        category.grade_scale_template_id = scale.id;
        GradeCategoryRepository(db()).save(category);
        assessment = add_assessment(category, "SA 1");
        grade = add_grade(mia.id, assessment.id, testing::dec("2.0"));
        audit(grade.id);
        // A second chain of category, assessment, grade and audit entry under the other class.
        // With it, a deletion that reaches too far removes two rows where the cases expect one.
        Grade other = add_grade(max.id, add_assessment(add_category(german.id, "Test"), "T1").id);
        audit(other.id);

        FinalGradeRepository(db()).find_or_create(mia.id, maths.id);
        SubjectNoteRepository(db()).find_or_create(mia.id, maths.id);
        mia_observation = observe(mia.id, maths.id);
        // The student belongs to 1B but the subject to 1A. Deleting 1A or the subject must
        // therefore clear this reference and keep the row.
        max_observation = observe(max.id, maths.id);

        ChangeLog change;
        change.object_type = "student";
        change.object_id = mia.id;
        change.object_label = "Muster, Mia";
        change.field_label = "Vorname";
        ChangeLogRepository(db()).insert(change);
    }

    void audit(std::int64_t grade_id) {
        GradeAuditLog entry;
        entry.grade_id = grade_id;
        GradeAuditLogRepository(db()).insert(entry);
    }

    // save() fills in the id of the new row; it is returned so that a test can load the
    // observation again after a deletion.
    std::int64_t observe(std::int64_t student_id, std::int64_t group_id) {
        StudentObservation observation;
        observation.student_id = student_id;
        observation.class_group_id = group_id;
        observation.text = "arbeitet mit";
        ObservationRepository(db()).save(observation);
        return observation.id;
    }

    // Two results are equal only if the counts of all the listed tables agree.
    std::map<std::string, std::int64_t> counts() {
        std::map<std::string, std::int64_t> result;
        for (const std::string& table : TABLES)
            result[table] = count(table);
        return result;
    }

    bool references_intact() {
        return !first_broken_reference(db()).has_value();
    }

    SchoolYear year;
    SchoolClass class_a, class_b;
    ClassGroup maths, german;
    Student mia, max;
    GradeScaleTemplate scale;
    GradeCategory category;
    Assessment assessment;
    Grade grade;
    std::int64_t mia_observation = 0, max_observation = 0;
};

TEST_F(DeleteRules, DeleteDependantsDepthFirstAndKeepTheRest) {
    struct Case {
        const char* name;
        // Receives the fixture as a parameter, since the table is built from lambdas that capture
        // nothing.
        std::function<void(DeleteRules&)> remove;
        std::map<std::string, std::int64_t> gone;  // rows removed per table
    };
    // The subject case lists no observations, because both stay and only lose their subject. The
    // class case removes one of the two: Mia's goes with her, Max's stays. The template case
    // removes a single row, as the category that suggested it stays.
    const std::vector<Case> cases = {
        {"grade",
         [](DeleteRules& t) { GradeRepository(t.db()).remove(t.grade.id); },
         {{"grades_grade", 1}, {"grades_gradeauditlog", 1}}},
        {"assessment",
         [](DeleteRules& t) { AssessmentRepository(t.db()).remove(t.assessment.id); },
         {{"grades_assessment", 1}, {"grades_grade", 1}, {"grades_gradeauditlog", 1}}},
        {"category",
         [](DeleteRules& t) { GradeCategoryRepository(t.db()).remove(t.category.id); },
         {{"grades_gradecategory", 1},
          {"grades_assessment", 1},
          {"grades_grade", 1},
          {"grades_gradeauditlog", 1}}},
        {"template",
         [](DeleteRules& t) { GradeScaleTemplateRepository(t.db()).remove(t.scale.id); },
         {{"grades_gradescaletemplate", 1}}},
        {"subject",
         [](DeleteRules& t) { ClassGroupRepository(t.db()).remove(t.maths.id); },
         {{"grades_classgroup", 1},
          {"grades_gradecategory", 1},
          {"grades_assessment", 1},
          {"grades_grade", 1},
          {"grades_gradeauditlog", 1},
          {"grades_finalgrade", 1},
          {"grades_studentsubjectnote", 1}}},
        {"student",
         [](DeleteRules& t) { StudentRepository(t.db()).remove(t.mia.id); },
         {{"grades_student", 1},
          {"grades_grade", 1},
          {"grades_gradeauditlog", 1},
          {"grades_finalgrade", 1},
          {"grades_studentsubjectnote", 1},
          {"grades_studentobservation", 1}}},
        {"class",
         [](DeleteRules& t) { SchoolClassRepository(t.db()).remove(t.class_a.id); },
         {{"grades_schoolclass", 1},
          {"grades_classgroup", 1},
          {"grades_student", 1},
          {"grades_gradecategory", 1},
          {"grades_assessment", 1},
          {"grades_grade", 1},
          {"grades_gradeauditlog", 1},
          {"grades_finalgrade", 1},
          {"grades_studentsubjectnote", 1},
          {"grades_studentobservation", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a transaction that is rolled back afterwards, so all start alike.
        auto before = counts();
        {
            // commit() is not called, so the end of the inner block undoes the deletion. The
            // repositories' remove() has to work inside this open transaction.
            db::Transaction transaction(db());
            c.remove(*this);
            auto after = counts();
            for (const std::string& table : TABLES) {
                // A table that the case does not name must lose nothing. For "grade", grades_grade
                // goes from 2 rows to 1, while grades_student is not listed and must stay at 2.
                auto gone = c.gone.count(table) ? c.gone.at(table) : 0;
                EXPECT_EQ(before[table] - after[table], gone) << table;
            }
            // Has to run before the rollback, which would restore the deleted rows and hide a
            // dangling reference.
            EXPECT_TRUE(references_intact());
        }
        // Confirms that the rollback restored the counts on which the next case builds.
        EXPECT_EQ(counts(), before);
    }
}

TEST_F(DeleteRules, DeletingASubjectKeepsObservationsWithoutSubject) {
    ClassGroupRepository(db()).remove(maths.id);
    ObservationRepository observations(db());
    // One observation is of a student in the subject's own class, the other of a student in
    // another class. Both rows must still load, with an empty subject.
    EXPECT_FALSE(observations.get(mia_observation).class_group_id);
    EXPECT_FALSE(observations.get(max_observation).class_group_id);
    EXPECT_TRUE(references_intact());
}

TEST_F(DeleteRules, DeletingATemplateOnlyClearsTheSuggestion) {
    GradeScaleTemplateRepository(db()).remove(scale.id);
    // Loaded afresh, because the fixture's own category object still holds the old template id.
    GradeCategory kept = GradeCategoryRepository(db()).get(category.id);
    EXPECT_FALSE(kept.grade_scale_template_id);
    EXPECT_EQ(AssessmentRepository(db()).list_by_category(category.id).size(), 1u);
}

TEST_F(DeleteRules, DeletingAClassKeepsOtherClassesObservationOfItsSubject) {
    SchoolClassRepository(db()).remove(class_a.id);
    StudentObservation kept = ObservationRepository(db()).get(max_observation);
    EXPECT_FALSE(kept.class_group_id);
    // Max's grade hangs on 1B's subject and must not be touched.
    EXPECT_TRUE(GradeRepository(db()).list_by_student(max.id).size() == 1);
    EXPECT_TRUE(references_intact());
}

TEST_F(DeleteRules, YearWithClassesOrSubjectsIsRefusedWithNothingDeleted) {
    auto before = counts();
    // Written as try and catch instead of EXPECT_THROW because the message is examined too: it
    // must name the year. FAIL() ends the test if nothing is thrown.
    try {
        SchoolYearRepository(db()).remove(year.id);
        FAIL() << "deleting a year with classes was allowed";
    } catch (const DeleteRefused& refused) {
        EXPECT_NE(std::string(refused.what()).find("2025/26"), std::string::npos);
    }
    // A refusal must leave no partial deletion behind.
    EXPECT_EQ(counts(), before);

    // A subject alone (without a class) still holds its year.
    SchoolYear other = add_year("2026/27", "2026-09-01");
    // Filled in by hand with a year but no class, since add_subject() ties a subject to a class.
    ClassGroup loose;
    loose.school_year_id = other.id;
    loose.name = "Freifach";
    loose.subject = "Chor";
    ClassGroupRepository(db()).save(loose);
    EXPECT_THROW(SchoolYearRepository(db()).remove(other.id), DeleteRefused);

    // Once the subject is gone nothing holds the year, and the same call that was refused above
    // succeeds.
    ClassGroupRepository(db()).remove(loose.id);
    SchoolYearRepository(db()).remove(other.id);
    EXPECT_FALSE(SchoolYearRepository(db()).find(other.id));
}

TEST_F(DeleteRules, ChangeLogOutlivesEveryDeletion) {
    SchoolClassRepository(db()).remove(class_a.id);
    // The student was deleted along with the class. The entry is still found by her former id, and
    // its stored label tells whom it concerned.
    auto history = ChangeLogRepository(db()).list_for_object("student", mia.id);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].object_label, "Muster, Mia");
}

TEST_F(DeleteRules, ARefusedRuleInsideACallersTransactionUndoesOnlyItself) {
    // Opened by the test itself, so both deletions run inside a transaction that their
    // repositories do not own.
    db::Transaction transaction(db());
    StudentRepository(db()).remove(mia.id);
    EXPECT_THROW(SchoolYearRepository(db()).remove(year.id), DeleteRefused);
    // The refusal was caught, and the outer transaction must still be usable. The commit keeps the
    // student's deletion from before the refusal, while the year remains.
    transaction.commit();
    EXPECT_FALSE(StudentRepository(db()).find(mia.id));
    EXPECT_TRUE(SchoolYearRepository(db()).find(year.id));
}

}  // namespace
}  // namespace pennrix::records
