#include "records/class_group_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"
#include "records/detail/write_scope.h"
#include "records/school_class_repository.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// Ordered by the class (its year, newest first, then its name), not by the subject's own copies:
// a row stored without the save rules (an import) may carry other ones, and a subject without
// class has no class year and comes after all others.
const std::string SELECT = detail::select_from<ClassGroup>("g") +
                           "LEFT JOIN grades_schoolclass c ON c.id = g.school_class_id "
                           "LEFT JOIN grades_schoolyear y ON y.id = c.school_year_id ";
const std::string ORDER = " ORDER BY y.starts_on DESC NULLS LAST, y.id, c.name, g.subject, g.id";

detail::RecordQueries<ClassGroup> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "g.id", detail::read_record<ClassGroup>};
}

}  // namespace

std::optional<ClassGroup> ClassGroupRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

ClassGroup ClassGroupRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<ClassGroup> ClassGroupRepository::list() {
    return queries(m_db).list();
}

std::vector<ClassGroup> ClassGroupRepository::list_by_year(std::int64_t school_year_id) {
    return queries(m_db).list_where("g.school_year_id = ?", school_year_id);
}

std::vector<ClassGroup> ClassGroupRepository::list_by_class(std::int64_t school_class_id) {
    return queries(m_db).list_where("g.school_class_id = ?", school_class_id);
}

void ClassGroupRepository::copy_from_class(ClassGroup& group) {
    if (!group.school_class_id)
        return;
    SchoolClass school_class = SchoolClassRepository(m_db).get(*group.school_class_id);
    group.school_year_id = school_class.school_year_id;
    group.name = school_class.name;
}

void ClassGroupRepository::save(ClassGroup& group) {
    copy_from_class(group);
    if (group.id == 0)
        return insert(group);
    detail::update_record(m_db, group);
}

void ClassGroupRepository::insert(ClassGroup& group) {
    detail::insert_record(m_db, group);
}

void ClassGroupRepository::follow_class(std::int64_t school_class_id) {
    detail::WriteScope scope(m_db);
    for (ClassGroup& group : list_by_class(school_class_id))
        save(group);
    scope.commit();
}

void ClassGroupRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_classgroup", ClassGroup::info().label, id,
                          detail::cascade_delete_class_group);
}

}  // namespace pennrix::records
