#include "records/grade_category_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<GradeCategory>("c");
const std::string ORDER = " ORDER BY c.name, c.id";

detail::RecordQueries<GradeCategory> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "c.id", detail::read_record<GradeCategory>};
}

}  // namespace

std::optional<GradeCategory> GradeCategoryRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

GradeCategory GradeCategoryRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<GradeCategory> GradeCategoryRepository::list() {
    return queries(m_db).list();
}

std::vector<GradeCategory> GradeCategoryRepository::list_by_school_class(
    std::int64_t school_class_id) {
    return queries(m_db).list_where(
        "c.class_group_id IN (SELECT id FROM grades_classgroup WHERE school_class_id = ?)",
        school_class_id);
}

std::vector<GradeCategory> GradeCategoryRepository::list_by_class_group(
    std::int64_t class_group_id) {
    return queries(m_db).list_where("c.class_group_id = ?", class_group_id);
}

std::vector<GradeCategory> GradeCategoryRepository::list_by_template(std::int64_t template_id) {
    // In SQL, NULL equals nothing, so categories without a template are not returned for any id.
    return queries(m_db).list_where("c.grade_scale_template_id = ?", template_id);
}

void GradeCategoryRepository::save(GradeCategory& category) {
    if (category.id == 0)
        return insert(category);
    detail::update_record(m_db, category);
}

void GradeCategoryRepository::insert(GradeCategory& category) {
    detail::insert_record(m_db, category);
}

void GradeCategoryRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_gradecategory", GradeCategory::info().label, id,
                          detail::cascade_delete_category);
}

}  // namespace pennrix::records
