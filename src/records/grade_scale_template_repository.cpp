#include "records/grade_scale_template_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<GradeScaleTemplate>("t");
const std::string ORDER = " ORDER BY t.name, t.id";

detail::RecordQueries<GradeScaleTemplate> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "t.id", detail::read_record<GradeScaleTemplate>};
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
    detail::update_record(m_db, scale);
}

void GradeScaleTemplateRepository::insert(GradeScaleTemplate& scale) {
    scale.created_at = scale.updated_at = core::Timestamp::now();
    detail::insert_record(m_db, scale);
}

void GradeScaleTemplateRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_gradescaletemplate", GradeScaleTemplate::info().label, id,
                          detail::cascade_delete_grade_scale_template);
}

}  // namespace pennrix::records
