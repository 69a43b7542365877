#include "records/school_class_repository.h"

#include "records/class_group_repository.h"
#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"
#include "records/detail/write_scope.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// The year is joined for sorting only, and none of its columns is selected. The LEFT JOIN keeps a
// class in the results even when no year row matches. read_class relies on the order of the four
// columns.
const std::string SELECT =
    "SELECT c.id, c.school_year_id, c.name, c.notes FROM grades_schoolclass c "
    "LEFT JOIN grades_schoolyear y ON y.id = c.school_year_id ";
// y.id keeps the classes of two years with the same start together: with year ids 3 and 4, all
// classes of 3 come before those of 4.
const std::string ORDER = " ORDER BY y.starts_on DESC, y.id, c.name, c.id";

SchoolClass read_class(RowReader& row) {
    SchoolClass school_class;
    school_class.id = row.int64();
    school_class.school_year_id = row.int64();
    school_class.name = row.text();
    school_class.notes = row.text();
    return school_class;
}

detail::RecordQueries<SchoolClass> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "c.id", read_class};
}

}  // namespace

std::optional<SchoolClass> SchoolClassRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

SchoolClass SchoolClassRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<SchoolClass> SchoolClassRepository::list() {
    return queries(m_db).list();
}

std::vector<SchoolClass> SchoolClassRepository::list_by_year(std::int64_t school_year_id) {
    return queries(m_db).list_where("c.school_year_id = ?", school_year_id);
}

namespace {

auto stored_columns(const SchoolClass& school_class) {
    using detail::column;
    return std::tuple{column("school_year_id", school_class.school_year_id),
                      column("name", school_class.name), column("notes", school_class.notes)};
}

}  // namespace

void SchoolClassRepository::save(SchoolClass& school_class) {
    if (school_class.id == 0)
        return insert(school_class);
    // Opened before the first write so that it covers both. If follow_class throws, commit is
    // never reached and the class row does not keep its new name or year on its own.
    detail::WriteScope scope(m_db);
    detail::update_record(m_db, "grades_schoolclass", school_class, stored_columns(school_class));
    // Gets only the class id, so the new name and year must already be in the row; calling it
    // before the update would leave the subjects with the old values.
    ClassGroupRepository(m_db).follow_class(school_class.id);
    scope.commit();
}

void SchoolClassRepository::insert(SchoolClass& school_class) {
    detail::insert_record(m_db, "grades_schoolclass", school_class, stored_columns(school_class));
}

// The cascade function covers the rows that depend on the class, so a new kind of dependent row
// has to be handled there, not here.
void SchoolClassRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_schoolclass", SchoolClass::info().label, id,
                          detail::cascade_delete_school_class);
}

}  // namespace pennrix::records
