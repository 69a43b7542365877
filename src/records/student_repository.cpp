#include "records/student_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<Student>("s");
const std::string ORDER = " ORDER BY s.last_name, s.first_name, s.id";

detail::RecordQueries<Student> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "s.id", detail::read_record<Student>};
}

}  // namespace

std::optional<Student> StudentRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

Student StudentRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<Student> StudentRepository::list() {
    return queries(m_db).list();
}

std::vector<Student> StudentRepository::list_by_class(std::int64_t school_class_id) {
    return queries(m_db).list_where("s.school_class_id = ?", school_class_id);
}

void StudentRepository::save(Student& student) {
    if (student.id == 0)
        return insert(student);
    detail::update_record(m_db, student);
}

void StudentRepository::insert(Student& student) {
    detail::insert_record(m_db, student);
}

void StudentRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_student", Student::info().label, id,
                          detail::cascade_delete_student);
}

}  // namespace pennrix::records
