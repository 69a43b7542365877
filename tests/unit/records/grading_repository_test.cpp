#include <gtest/gtest.h>

#include <map>

#include "records/save_refused.h"
#include "records/subject_note_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::day;

class GradingRepositories : public testing::RecordsTest {
  protected:
    GradingRepositories() {
        SchoolYear year = add_year("2025/26", "2025-09-01");
        school_class = add_class(year.id, "1A");
        group = add_subject(school_class.id, "Mathematik");
    }

    SchoolClass school_class;
    ClassGroup group;
};

// "b" is written before "Z" on the same date, so insertion order would fail. "Z" comes first
// because capitals precede small letters in byte order; a comparison that ignores case would put
// "b" first.
TEST_F(GradingRepositories, AssessmentsNewestFirstThenByTitle) {
    GradeCategory category = add_category(group.id, "Test");
    add_assessment(category, "b", "2025-10-01");
    add_assessment(category, "Z", "2025-10-01");
    add_assessment(category, "a", "2025-11-15");
    add_assessment(category, "a", "2025-09-20");
    std::vector<std::string> order;
    for (const Assessment& a : AssessmentRepository(db()).list_by_class_group(group.id)) {
        order.push_back(a.date.iso() + " " + a.title);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2025-11-15 a", "2025-10-01 Z", "2025-10-01 b",
                                               "2025-09-20 a"}));
}

TEST_F(GradingRepositories, ClassWideListsHoldEverySubjectOfTheClassAndNoOtherClass) {
    ClassGroup german = add_subject(school_class.id, "Deutsch");
    SchoolClass other_class = add_class(school_class.school_year_id, "1B");
    ClassGroup elsewhere = add_subject(other_class.id, "Mathematik");
    add_assessment(add_category(group.id, "Tests"), "M1", "2025-10-01");
    add_assessment(add_category(german.id, "Aufsätze"), "D1", "2025-11-01");
    add_assessment(add_category(elsewhere.id, "Andere"), "X1", "2025-12-01");

    std::vector<std::string> categories;
    for (const GradeCategory& c :
         GradeCategoryRepository(db()).list_by_school_class(school_class.id))
        categories.push_back(c.name);
    EXPECT_EQ(categories, (std::vector<std::string>{"Aufsätze", "Tests"}));
    std::vector<std::string> assessments;
    for (const Assessment& a : AssessmentRepository(db()).list_by_school_class(school_class.id))
        assessments.push_back(a.title);
    EXPECT_EQ(assessments, (std::vector<std::string>{"D1", "M1"}));
}

TEST_F(GradingRepositories, AssessmentWithACategoryOfAnotherSubjectIsRefused) {
    ClassGroup other = add_subject(school_class.id, "Deutsch");
    GradeCategory own = add_category(group.id, "Test");
    GradeCategory foreign = add_category(other.id, "Test");
    Assessment kept = add_assessment(own, "Test 1");

    AssessmentRepository repository(db());
    Assessment moved = kept;
    // Only the category changes; class_group_id still names Mathematik, so the two no longer agree
    // and the update must be refused.
    moved.category_id = foreign.id;
    EXPECT_THROW(repository.save(moved), SaveRefused);
    Assessment forged = kept;
    // Id 0 marks the record as new, which takes the same check through the insert path: first with
    // a category id that does not exist, then with one that exists under the other subject.
    forged.id = 0;
    forged.category_id = 999;
    EXPECT_THROW(repository.save(forged), SaveRefused);
    forged.category_id = foreign.id;
    EXPECT_THROW(repository.save(forged), SaveRefused);

    // A throw alone would not prove that nothing was written: the kept row must still have its old
    // category, and neither forged record may have added a second row.
    EXPECT_EQ(repository.get(kept.id).category_id, own.id);
    EXPECT_EQ(count("grades_assessment"), 1);
}

TEST_F(GradingRepositories, GradesByStudentNameThenAssessmentDate) {
    GradeCategory category = add_category(group.id, "Test");
    // The later assessment is created first and so gets the lower id; sorting by id instead of
    // date would turn each student's pair around.
    Assessment later = add_assessment(category, "T2", "2025-12-01");
    Assessment earlier = add_assessment(category, "T1", "2025-10-01");
    Student berger = add_student(school_class.id, "Berger", "Ben");
    Student anna_a = add_student(school_class.id, "Auer", "Zora");
    Student anna_b = add_student(school_class.id, "Auer", "Anna");
    for (const Student* s : {&berger, &anna_a, &anna_b}) {
        add_grade(s->id, later.id);
        add_grade(s->id, earlier.id);
    }
    std::vector<std::string> order;
    for (const Grade& g : GradeRepository(db()).list()) {
        order.push_back(std::to_string(g.student_id) + "/" + std::to_string(g.assessment_id));
    }
    auto key = [](const Student& s, const Assessment& a) {
        return std::to_string(s.id) + "/" + std::to_string(a.id);
    };
    // The two Auers are separated by first name, Anna before Zora, although Zora was saved first.
    EXPECT_EQ(order, (std::vector<std::string>{key(anna_b, earlier), key(anna_b, later),
                                               key(anna_a, earlier), key(anna_a, later),
                                               key(berger, earlier), key(berger, later)}));
    EXPECT_EQ(GradeRepository(db()).list_by_assessment(earlier.id).size(), 3u);
}

// The whole book's order, sorted in memory on ranks, against the slice form with nothing chosen,
// which SQLite sorts on the texts: two years, two classes of one year, two subjects of one class,
// students of equal names, dates across months and years, ties broken by id.
TEST_F(GradingRepositories, BookOrderMatchesTheSortedSliceOfTheWholeBook) {
    SchoolYear older = add_year("2024/25", "2024-09-01");
    SchoolClass old_class = add_class(older.id, "4B");
    SchoolClass second = add_class(school_class.school_year_id, "1B");
    ClassGroup german = add_subject(school_class.id, "Deutsch");
    const ClassGroup groups[] = {group, german, add_subject(second.id, "Englisch"),
                                 add_subject(old_class.id, "Physik")};
    const char* dates[] = {"2025-10-01", "2025-09-30", "2026-01-10", "2024-12-31", "2025-10-01"};
    // Names unique in a class, equal across classes (and sorted alike by every collation); ties
    // of one student and date go by id.
    const std::pair<const char*, const char*> names[] = {{"Auer", "Zora"},
                                                         {"Auer", "Anna"},
                                                         {"Berger", "Ben"},
                                                         {"Auerbach", "Anna"},
                                                         {"Bauer", "Anna"}};
    std::map<std::int64_t, std::vector<Student>> students;
    for (const ClassGroup& subject : groups) {
        auto& of_class = students[*subject.school_class_id];
        if (of_class.empty()) {
            for (const auto& [last, first] : names)
                of_class.push_back(add_student(subject.school_class_id, last, first));
        }
    }
    int n = 0;
    for (const ClassGroup& subject : groups) {
        GradeCategory category = add_category(subject.id, "Test");
        const auto& of_class = students[*subject.school_class_id];
        for (const char* date : dates) {
            Assessment work = add_assessment(category, "T" + std::to_string(++n), date);
            for (std::size_t s = 0; s < of_class.size(); s += 1 + n % 2)
                add_grade(of_class[(s + n) % of_class.size()].id, work.id);
        }
    }
    auto ids_of = [&](auto&& walk) {
        std::vector<std::int64_t> ids;
        walk([&](const Grade& grade) {
            ids.push_back(grade.id);
            return true;
        });
        return ids;
    };
    GradeRepository grades(db());
    const auto in_memory = ids_of([&](const auto& visit) { grades.for_each_in_book_order(visit); });
    const auto by_sql =
        ids_of([&](const auto& visit) { grades.for_each_in_book_order(BookSlice{}, visit); });
    EXPECT_GT(in_memory.size(), 40u);
    EXPECT_EQ(in_memory, by_sql);
}

TEST_F(GradingRepositories, AssessmentEntryTypeComesFromItsCategory) {
    Assessment assessment = add_assessment(
        add_category(group.id, "Mitarbeit", EntryType::PARTICIPATION), "Mitarbeit Oktober");
    EXPECT_EQ(AssessmentRepository(db()).entry_type(assessment), EntryType::PARTICIPATION);
    // add_category sets neither weight nor is_active, so these two checks read back the record's
    // defaults after a trip through the database.
    GradeCategory read = GradeCategoryRepository(db()).list_by_class_group(group.id).at(0);
    EXPECT_EQ(read.entry_type, EntryType::PARTICIPATION);
    EXPECT_EQ(read.weight.str(), "1.00");
    EXPECT_TRUE(read.is_active);
}

TEST_F(GradingRepositories, SubjectNotesByStudentThenSubject) {
    ClassGroup english = add_subject(school_class.id, "Englisch");
    Student zora = add_student(school_class.id, "Auer", "Zora");
    Student anna = add_student(school_class.id, "Auer", "Anna");
    SubjectNoteRepository notes(db());
    for (const Student* s : {&zora, &anna}) {
        // Two students times two subjects give four notes, created with Zora and Mathematik first
        // so that both sort levels have to reorder them.
        for (const ClassGroup* g : {&group, &english})
            notes.find_or_create(s->id, g->id);
    }
    std::vector<std::string> order;
    for (const StudentSubjectNote& n : notes.list()) {
        order.push_back(std::to_string(n.student_id) + "/" + std::to_string(n.class_group_id));
    }
    auto key = [](const Student& s, const ClassGroup& g) {
        return std::to_string(s.id) + "/" + std::to_string(g.id);
    };
    EXPECT_EQ(order, (std::vector<std::string>{key(anna, english), key(anna, group),
                                               key(zora, english), key(zora, group)}));
}

}  // namespace
}  // namespace pennrix::records
