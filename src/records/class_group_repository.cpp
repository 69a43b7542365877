#include "records/class_group_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"
#include "records/detail/write_scope.h"
#include "records/school_class_repository.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// Ordered by the class (its year, newest first, then its name), not by the subject's own copies:
// a row stored without the save rules (an import) may carry other ones, and a subject without
// class has no class year and comes after all others.
const std::string SELECT =
    "SELECT g.id, g.school_class_id, g.school_year_id, g.name, g.subject, g.active_term, g.notes "
    "FROM grades_classgroup g LEFT JOIN grades_schoolclass c ON c.id = g.school_class_id "
    "LEFT JOIN grades_schoolyear y ON y.id = c.school_year_id ";
const std::string ORDER = " ORDER BY y.starts_on DESC NULLS LAST, y.id, c.name, g.subject, g.id";

ClassGroup read_group(RowReader& row) {
    ClassGroup group;
    group.id = row.int64();
    group.school_class_id = row.optional_int64();
    group.school_year_id = row.int64();
    group.name = row.text();
    group.subject = row.text();
    group.active_term = row.term();
    group.notes = row.text();
    return group;
}

detail::RecordQueries<ClassGroup> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "g.id", read_group};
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
    // Filters on the subject's own copy of the year, so subjects without a class are found too.
    return queries(m_db).list_where("g.school_year_id = ?", school_year_id);
}

std::vector<ClassGroup> ClassGroupRepository::list_by_class(std::int64_t school_class_id) {
    return queries(m_db).list_where("g.school_class_id = ?", school_class_id);
}

void ClassGroupRepository::copy_from_class(ClassGroup& group) {
    if (!group.school_class_id)
        return;
    // A missing class throws before the group is touched. Otherwise the caller's values are
    // overwritten: a subject named 7a whose class is called 7b is stored as 7b.
    SchoolClass school_class = SchoolClassRepository(m_db).get(*group.school_class_id);
    group.school_year_id = school_class.school_year_id;
    group.name = school_class.name;
}

namespace {

auto stored_columns(const ClassGroup& group) {
    using detail::column;
    return std::tuple{column("name", group.name),
                      column("subject", group.subject),
                      column("active_term", group.active_term),
                      column("notes", group.notes),
                      column("school_class_id", group.school_class_id),
                      column("school_year_id", group.school_year_id)};
}

}  // namespace

void ClassGroupRepository::save(ClassGroup& group) {
    // Must precede the branch so that insert and update both write the refreshed copies.
    copy_from_class(group);
    if (group.id == 0)
        return insert(group);
    detail::update_record(m_db, "grades_classgroup", group, stored_columns(group));
}

void ClassGroupRepository::insert(ClassGroup& group) {
    detail::insert_record(m_db, "grades_classgroup", group, stored_columns(group));
}

void ClassGroupRepository::follow_class(std::int64_t school_class_id) {
    // One scope surrounds all saves: when one of them throws, the commit is not reached, so the
    // subjects do not end up half renamed.
    detail::WriteScope scope(m_db);
    // The list is loaded in full before the first update, so the writes do not disturb the
    // reading.
    for (ClassGroup& group : list_by_class(school_class_id))
        save(group);
    scope.commit();
}

void ClassGroupRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_classgroup", ClassGroup::info().label, id,
                          detail::cascade_delete_class_group);
}

}  // namespace pennrix::records
