#include "records/grade_scale_template_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT =
    "SELECT t.id, t.name, t.threshold_1_percent, t.threshold_2_percent, t.threshold_3_percent, "
    "t.threshold_4_percent, t.point_step, t.default_max_points, t.is_default, t.created_at, "
    "t.updated_at FROM grades_gradescaletemplate t ";
const std::string ORDER = " ORDER BY t.name, t.id";

GradeScaleTemplate read_template(RowReader& row) {
    GradeScaleTemplate scale;
    scale.id = row.int64();
    scale.name = row.text();
    scale.threshold_1_percent = row.decimal(PERCENT_PLACES);
    scale.threshold_2_percent = row.decimal(PERCENT_PLACES);
    scale.threshold_3_percent = row.decimal(PERCENT_PLACES);
    scale.threshold_4_percent = row.decimal(PERCENT_PLACES);
    scale.point_step = row.decimal(POINT_STEP_PLACES);
    scale.default_max_points = row.optional_decimal(POINTS_PLACES);
    scale.is_default = row.boolean();
    scale.created_at = row.timestamp();
    scale.updated_at = row.timestamp();
    return scale;
}

detail::RecordQueries<GradeScaleTemplate> queries(SQLite::Database& db) {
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

void GradeScaleTemplateRepository::save(GradeScaleTemplate& scale) {
    if (scale.id == 0)
        return insert(scale);
    scale.updated_at = core::Timestamp::now();
    detail::require_changed(
        detail::execute(m_db,
                        "UPDATE grades_gradescaletemplate SET name = ?, threshold_1_percent = ?, "
                        "threshold_2_percent = ?, threshold_3_percent = ?, "
                        "threshold_4_percent = ?, point_step = ?, default_max_points = ?, "
                        "is_default = ?, updated_at = ? WHERE id = ?",
                        scale.name, scale.threshold_1_percent, scale.threshold_2_percent,
                        scale.threshold_3_percent, scale.threshold_4_percent, scale.point_step,
                        scale.default_max_points, scale.is_default, scale.updated_at, scale.id),
        GradeScaleTemplate::info().label, scale.id);
}

void GradeScaleTemplateRepository::insert(GradeScaleTemplate& scale) {
    scale.created_at = scale.updated_at = core::Timestamp::now();
    detail::execute(m_db,
                    "INSERT INTO grades_gradescaletemplate (id, name, threshold_1_percent, "
                    "threshold_2_percent, threshold_3_percent, threshold_4_percent, point_step, "
                    "default_max_points, is_default, created_at, updated_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    detail::id_or_null(scale.id), scale.name, scale.threshold_1_percent,
                    scale.threshold_2_percent, scale.threshold_3_percent, scale.threshold_4_percent,
                    scale.point_step, scale.default_max_points, scale.is_default, scale.created_at,
                    scale.updated_at);
    scale.id = m_db.getLastInsertRowid();
}

void GradeScaleTemplateRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_gradescaletemplate", GradeScaleTemplate::info().label, id,
                          detail::cascade_delete_grade_scale_template);
}

}  // namespace pennrix::records
