#include "records/grade_scale_template_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT =
    "SELECT t.id, t.name, t.threshold_1_percent, t.threshold_2_percent, t.threshold_3_percent, "
    "t.threshold_4_percent, t.point_step, t.default_max_points, t.is_default, t.created_at, "
    "t.updated_at FROM grades_gradescaletemplate t ";
// Names may repeat; the id then settles the order.
const std::string ORDER = " ORDER BY t.name, t.id";

// Reads by position in the order of SELECT. The four percentages have the same type and scale, so
// exchanging two of them would go unnoticed by the compiler and shift the grade limits.
GradeScaleTemplate read_template(RowReader& row) {
    GradeScaleTemplate scale;
    scale.id = row.int64();
    scale.name = row.text();
    // The places are given with each read so that loaded values have the same scale as the
    // defaults in the struct, such as 90.00.
    scale.threshold_1_percent = row.decimal(PERCENT_PLACES);
    scale.threshold_2_percent = row.decimal(PERCENT_PLACES);
    scale.threshold_3_percent = row.decimal(PERCENT_PLACES);
    scale.threshold_4_percent = row.decimal(PERCENT_PLACES);
    scale.point_step = row.decimal(POINT_STEP_PLACES);
    // NULL is allowed here and means that the template suggests no maximum points.
    scale.default_max_points = row.optional_decimal(POINTS_PLACES);
    scale.is_default = row.boolean();
    scale.created_at = row.timestamp();
    scale.updated_at = row.timestamp();
    return scale;
}

detail::RecordQueries<GradeScaleTemplate> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "t.id", read_template};
}

}  // namespace

std::optional<GradeScaleTemplate> GradeScaleTemplateRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

GradeScaleTemplate GradeScaleTemplateRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<GradeScaleTemplate> GradeScaleTemplateRepository::list() {
    return queries(m_db).list();
}

namespace {

// The stored columns beside their values; created_at is written once, by the insert.
auto stored_columns(const GradeScaleTemplate& scale) {
    using detail::column;
    // A new field has to be added here as well as in SELECT and read_template, or it would be
    // loaded but not saved, or the reverse.
    return std::tuple{column("name", scale.name),
                      column("threshold_1_percent", scale.threshold_1_percent),
                      column("threshold_2_percent", scale.threshold_2_percent),
                      column("threshold_3_percent", scale.threshold_3_percent),
                      column("threshold_4_percent", scale.threshold_4_percent),
                      column("point_step", scale.point_step),
                      column("default_max_points", scale.default_max_points),
                      column("is_default", scale.is_default),
                      column("updated_at", scale.updated_at)};
}

}  // namespace

void GradeScaleTemplateRepository::save(GradeScaleTemplate& scale) {
    // A fresh record has id 0 and goes to insert; the return keeps it from being updated as well.
    if (scale.id == 0)
        return insert(scale);
    scale.updated_at = core::Timestamp::now();
    detail::update_record(m_db, "grades_gradescaletemplate", scale, stored_columns(scale));
}

void GradeScaleTemplateRepository::insert(GradeScaleTemplate& scale) {
    // The chained assignment gives both fields the same instant, where two calls to now() could
    // differ.
    scale.created_at = scale.updated_at = core::Timestamp::now();
    detail::insert_record(
        m_db, "grades_gradescaletemplate", scale,
        std::tuple_cat(stored_columns(scale),
                       std::tuple{detail::column("created_at", scale.created_at)}));
}

void GradeScaleTemplateRepository::remove(std::int64_t id) {
    // The label comes from the record's own description, and the last argument supplies the
    // cascade step for rows that depend on the template.
    detail::remove_record(m_db, "grades_gradescaletemplate", GradeScaleTemplate::info().label, id,
                          detail::cascade_delete_grade_scale_template);
}

}  // namespace pennrix::records
