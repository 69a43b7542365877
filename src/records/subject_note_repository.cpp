#include "records/subject_note_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/insert_or_find.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<StudentSubjectNote>("n") +
                           "LEFT JOIN grades_student s ON s.id = n.student_id "
                           "LEFT JOIN grades_classgroup g ON g.id = n.class_group_id ";
const std::string ORDER = " ORDER BY s.last_name, s.first_name, g.subject, n.id";

detail::RecordQueries<StudentSubjectNote> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "n.id", detail::read_record<StudentSubjectNote>};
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

std::optional<StudentSubjectNote> SubjectNoteRepository::find_for(std::int64_t student_id,
                                                                  std::int64_t class_group_id) {
    return queries(m_db).find_where("n.student_id = ? AND n.class_group_id = ?", student_id,
                                    class_group_id);
}

FoundOrCreated<StudentSubjectNote> SubjectNoteRepository::find_or_create(
    std::int64_t student_id, std::int64_t class_group_id) {
    return detail::insert_or_find<StudentSubjectNote>(
        m_db,
        "INSERT INTO grades_studentsubjectnote (notes, updated_at, class_group_id, student_id) "
        "VALUES ('', ?, ?, ?) ON CONFLICT (student_id, class_group_id) DO NOTHING",
        [&] { return find_for(student_id, class_group_id); }, core::Timestamp::now(),
        class_group_id, student_id);
}

void SubjectNoteRepository::save(StudentSubjectNote& note) {
    if (note.id == 0)
        return insert(note);
    note.updated_at = core::Timestamp::now();
    detail::update_record(m_db, note);
}

void SubjectNoteRepository::insert(StudentSubjectNote& note) {
    note.updated_at = core::Timestamp::now();
    detail::insert_record(m_db, note);
}

void SubjectNoteRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_studentsubjectnote", StudentSubjectNote::info().label, id);
}

}  // namespace pennrix::records
