#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/connection.h"
#include "records/final_grade_repository.h"
#include "records/subject_note_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

class FindOrCreate : public testing::RecordsTest {
  protected:
    FindOrCreate() {
        SchoolYear year = add_year("2025/26", "2025-09-01");
        SchoolClass school_class = add_class(year.id, "1A");
        group = add_subject(school_class.id, "Mathematik");
        student = add_student(school_class.id, "Muster", "Mia");
        // The category is needed only as the parent of the assessment, so it is not kept.
        assessment = add_assessment(add_category(group.id, "SA"), "SA 1");
    }

    ClassGroup group;
    Student student;
    Assessment assessment;
};

TEST_F(FindOrCreate, CreatesOnceThenFinds) {
    GradeRepository grades(db());
    auto first = grades.find_or_create(student.id, assessment.id);
    EXPECT_TRUE(first.created);
    // A newly created grade starts without a value and with an empty symbol.
    EXPECT_FALSE(first.record.value);
    EXPECT_EQ(first.record.participation_symbol, "");

    // Changes the row between the two calls, so the second one can return these points only if it
    // reads the stored row. 12.00 and 12 compare as equal.
    first.record.points = testing::dec("12.00");
    grades.save(first.record);
    auto second = grades.find_or_create(student.id, assessment.id);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.record.id, first.record.id);
    EXPECT_EQ(second.record.points, testing::dec("12"));

    FinalGradeRepository finals(db());
    auto final_grade = finals.find_or_create(student.id, group.id);
    EXPECT_TRUE(final_grade.created);
    EXPECT_FALSE(final_grade.record.midyear_grade);
    EXPECT_EQ(finals.find_or_create(student.id, group.id).record.id, final_grade.record.id);

    SubjectNoteRepository notes(db());
    auto note = notes.find_or_create(student.id, group.id);
    EXPECT_TRUE(note.created);
    EXPECT_FALSE(notes.find_or_create(student.id, group.id).created);
    // One row in each table, although find_or_create ran twice for each of them.
    EXPECT_EQ(
        count("grades_grade") + count("grades_finalgrade") + count("grades_studentsubjectnote"), 3);
}

// The second request has looked (and found nothing) while the first request's insert is not yet
// committed; it must end up with the first request's row instead of failing on uniqueness.
TEST_F(FindOrCreate, TwoConnectionsGetTheSameRow) {
    auto other_connection = open_another_connection();

    std::optional<db::Transaction> first_request(std::in_place, db());
    auto mine = GradeRepository(db()).find_or_create(student.id, assessment.id);
    auto final_mine = FinalGradeRepository(db()).find_or_create(student.id, group.id);
    auto note_mine = SubjectNoteRepository(db()).find_or_create(student.id, group.id);

    std::optional<FoundOrCreated<Grade>> theirs;
    std::optional<FoundOrCreated<FinalGrade>> final_theirs;
    std::optional<FoundOrCreated<StudentSubjectNote>> note_theirs;
    std::exception_ptr failure;
    std::thread second_request([&] {
        try {
            EXPECT_FALSE(GradeRepository(*other_connection).find_for(student.id, assessment.id));
            theirs = GradeRepository(*other_connection).find_or_create(student.id, assessment.id);
            final_theirs =
                FinalGradeRepository(*other_connection).find_or_create(student.id, group.id);
            note_theirs =
                SubjectNoteRepository(*other_connection).find_or_create(student.id, group.id);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Give the second request time to run into the write lock; the outcome must not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    first_request->commit();
    second_request.join();

    if (failure)
        std::rethrow_exception(failure);
    ASSERT_TRUE(theirs && final_theirs && note_theirs);
    EXPECT_TRUE(mine.created);
    EXPECT_FALSE(theirs->created);
    EXPECT_EQ(theirs->record.id, mine.record.id);
    EXPECT_FALSE(final_theirs->created);
    EXPECT_EQ(final_theirs->record.id, final_mine.record.id);
    EXPECT_FALSE(note_theirs->created);
    EXPECT_EQ(note_theirs->record.id, note_mine.record.id);
    EXPECT_EQ(count("grades_grade"), 1);
}

}  // namespace
}  // namespace pennrix::records
