#include "records/student_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// The column order is the order in which read_student takes the values. Swapping two text columns
// in only one of the places would go unnoticed and mix up the fields.
const std::string SELECT =
    "SELECT s.id, s.school_class_id, s.first_name, s.last_name, s.external_id, s.email, "
    "s.photo, s.notes, s.is_active FROM grades_student s ";
// The id keeps the order of two students with the same name stable.
const std::string ORDER = " ORDER BY s.last_name, s.first_name, s.id";

Student read_student(RowReader& row) {
    Student student;
    student.id = row.int64();
    student.school_class_id = row.optional_int64();
    student.first_name = row.text();
    student.last_name = row.text();
    student.external_id = row.text();
    student.email = row.text();
    student.photo = row.text();
    student.notes = row.text();
    student.is_active = row.boolean();
    return student;
}

detail::RecordQueries<Student> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "s.id", read_student};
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
    // A student without a class has NULL here, which equals no id in SQL, so such students appear
    // in `list` but in no class.
    return queries(m_db).list_where("s.school_class_id = ?", school_class_id);
}

namespace {

// Each value carries its column name, so this order need not match the SELECT. The id is left out
// because the helpers get it with the record.
auto stored_columns(const Student& student) {
    using detail::column;
    return std::tuple{column("first_name", student.first_name),
                      column("last_name", student.last_name),
                      column("external_id", student.external_id),
                      column("email", student.email),
                      column("photo", student.photo),
                      column("notes", student.notes),
                      column("is_active", student.is_active),
                      column("school_class_id", student.school_class_id)};
}

}  // namespace

void StudentRepository::save(Student& student) {
    if (student.id == 0)
        return insert(student);
    detail::update_record(m_db, "grades_student", student, stored_columns(student));
}

void StudentRepository::insert(Student& student) {
    detail::insert_record(m_db, "grades_student", student, stored_columns(student));
}

// Unlike a school year, which refuses deletion while it is in use, a student takes the dependent
// rows along through the cascade function passed here.
void StudentRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_student", Student::info().label, id,
                          detail::cascade_delete_student);
}

}  // namespace pennrix::records
