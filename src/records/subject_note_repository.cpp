#include "records/subject_note_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/insert_or_find.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// The joins only supply the sort columns. As LEFT JOINs they keep a note in every result even if
// its student or subject row is not found, where an inner join would drop it.
const std::string SELECT =
    "SELECT n.id, n.student_id, n.class_group_id, n.notes, n.updated_at "
    "FROM grades_studentsubjectnote n "
    "LEFT JOIN grades_student s ON s.id = n.student_id "
    "LEFT JOIN grades_classgroup g ON g.id = n.class_group_id ";
const std::string ORDER = " ORDER BY s.last_name, s.first_name, g.subject, n.id";

StudentSubjectNote read_note(RowReader& row) {
    StudentSubjectNote note;
    note.id = row.int64();
    note.student_id = row.int64();
    note.class_group_id = row.int64();
    note.notes = row.text();
    note.updated_at = row.timestamp();
    return note;
}

detail::RecordQueries<StudentSubjectNote> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "n.id", read_note};
}

}  // namespace

std::optional<StudentSubjectNote> SubjectNoteRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

StudentSubjectNote SubjectNoteRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<StudentSubjectNote> SubjectNoteRepository::list() {
    return queries(m_db).list();
}

std::vector<StudentSubjectNote> SubjectNoteRepository::list_by_student(std::int64_t student_id) {
    return queries(m_db).list_where("n.student_id = ?", student_id);
}

std::vector<StudentSubjectNote> SubjectNoteRepository::list_by_class_group(
    std::int64_t class_group_id) {
    return queries(m_db).list_where("n.class_group_id = ?", class_group_id);
}

// The pair is unique in the table, as the ON CONFLICT clause below requires, so at most one row
// matches.
std::optional<StudentSubjectNote> SubjectNoteRepository::find_for(std::int64_t student_id,
                                                                  std::int64_t class_group_id) {
    return queries(m_db).find_where("n.student_id = ? AND n.class_group_id = ?", student_id,
                                    class_group_id);
}

FoundOrCreated<StudentSubjectNote> SubjectNoteRepository::find_or_create(
    std::int64_t student_id, std::int64_t class_group_id) {
    // Inserting first and looking afterwards leaves no gap in which another connection could add
    // the same pair. On a conflict DO NOTHING keeps the existing text and time, and the lambda
    // fetches that row. The notes value is a literal, so the three arguments fill the placeholders
    // in column order: time, subject, student. The two ids have the same type, so the compiler
    // would not catch a swap.
    return detail::insert_or_find<StudentSubjectNote>(
        m_db,
        "INSERT INTO grades_studentsubjectnote (notes, updated_at, class_group_id, student_id) "
        "VALUES ('', ?, ?, ?) ON CONFLICT (student_id, class_group_id) DO NOTHING",
        [&] { return find_for(student_id, class_group_id); }, core::Timestamp::now(),
        class_group_id, student_id);
}

namespace {

auto stored_columns(const StudentSubjectNote& note) {
    using detail::column;
    return std::tuple{column("notes", note.notes), column("updated_at", note.updated_at),
                      column("class_group_id", note.class_group_id),
                      column("student_id", note.student_id)};
}

}  // namespace

void SubjectNoteRepository::save(StudentSubjectNote& note) {
    if (note.id == 0)
        return insert(note);
    // Set before stored_columns reads the note, so that the row and the caller's record carry the
    // same time. The insert path above returns earlier and does its own stamping.
    note.updated_at = core::Timestamp::now();
    detail::update_record(m_db, "grades_studentsubjectnote", note, stored_columns(note));
}

void SubjectNoteRepository::insert(StudentSubjectNote& note) {
    note.updated_at = core::Timestamp::now();
    detail::insert_record(m_db, "grades_studentsubjectnote", note, stored_columns(note));
}

void SubjectNoteRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_studentsubjectnote", StudentSubjectNote::info().label, id);
}

}  // namespace pennrix::records
