#include "records/grade_category_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT =
    "SELECT c.id, c.class_group_id, c.name, c.weight, c.entry_type, c.grade_scale_template_id, "
    "c.is_active FROM grades_gradecategory c ";
const std::string ORDER = " ORDER BY c.name, c.id";

GradeCategory read_category(RowReader& row) {
    GradeCategory category;
    category.id = row.int64();
    category.class_group_id = row.int64();
    category.name = row.text();
    category.weight = row.decimal(WEIGHT_PLACES);
    category.entry_type = row.entry_type();
    category.grade_scale_template_id = row.optional_int64();
    category.is_active = row.boolean();
    return category;
}

detail::RecordQueries<GradeCategory> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "c.id", read_category};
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
    return queries(m_db).list_where("c.grade_scale_template_id = ?", template_id);
}

namespace {

auto stored_columns(const GradeCategory& category) {
    using detail::column;
    return std::tuple{column("name", category.name),
                      column("weight", category.weight),
                      column("entry_type", category.entry_type),
                      column("is_active", category.is_active),
                      column("class_group_id", category.class_group_id),
                      column("grade_scale_template_id", category.grade_scale_template_id)};
}

}  // namespace

void GradeCategoryRepository::save(GradeCategory& category) {
    if (category.id == 0)
        return insert(category);
    detail::update_record(m_db, "grades_gradecategory", category, stored_columns(category));
}

void GradeCategoryRepository::insert(GradeCategory& category) {
    detail::insert_record(m_db, "grades_gradecategory", category, stored_columns(category));
}

void GradeCategoryRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_gradecategory", GradeCategory::info().label, id,
                          detail::cascade_delete_category);
}

}  // namespace pennrix::records
