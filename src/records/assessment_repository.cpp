#include "records/assessment_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"
#include "records/grade_category_repository.h"
#include "records/grade_computation.h"
#include "records/save_refused.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT =
    "SELECT a.id, a.class_group_id, a.title, a.category_id, a.date, a.term, a.weight, "
    "a.max_points, a.point_step, a.threshold_1_percent, a.threshold_2_percent, "
    "a.threshold_3_percent, a.threshold_4_percent, a.notes FROM grades_assessment a ";
const std::string ORDER = " ORDER BY a.date DESC, a.title, a.id";

Assessment read_assessment(RowReader& row) {
    Assessment assessment;
    assessment.id = row.int64();
    assessment.class_group_id = row.int64();
    assessment.title = row.text();
    assessment.category_id = row.int64();
    assessment.date = row.date();
    assessment.term = row.term();
    assessment.weight = row.decimal(WEIGHT_PLACES);
    assessment.max_points = row.optional_decimal(POINTS_PLACES);
    assessment.point_step = row.decimal(POINT_STEP_PLACES);
    assessment.threshold_1_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_2_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_3_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_4_percent = row.decimal(PERCENT_PLACES);
    assessment.notes = row.text();
    return assessment;
}

detail::RecordQueries<Assessment> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "a.id", read_assessment};
}

}  // namespace

std::optional<Assessment> AssessmentRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

Assessment AssessmentRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<Assessment> AssessmentRepository::list() {
    return queries(m_db).list();
}

std::vector<Assessment> AssessmentRepository::list_by_class_group(std::int64_t class_group_id) {
    return queries(m_db).list_where("a.class_group_id = ?", class_group_id);
}

std::vector<Assessment> AssessmentRepository::list_by_school_class(std::int64_t school_class_id) {
    return queries(m_db).list_where(
        "a.class_group_id IN (SELECT id FROM grades_classgroup WHERE school_class_id = ?)",
        school_class_id);
}

std::vector<Assessment> AssessmentRepository::list_by_category(std::int64_t category_id) {
    return queries(m_db).list_where("a.category_id = ?", category_id);
}

EntryType AssessmentRepository::entry_type(const Assessment& assessment) {
    GradeCategory category = GradeCategoryRepository(m_db).get(assessment.category_id);
    return records::entry_type(assessment, category);
}

std::vector<std::pair<Assessment, EntryType>> AssessmentRepository::list_with_entry_types(
    const std::vector<std::int64_t>& ids) {
    // The ids go in as one bound list, so the statement stays the same for any count.
    detail::PreparedStatement statement(
        m_db,
        "SELECT a.id, a.class_group_id, a.title, a.category_id, a.date, a.term, a.weight, "
        "a.max_points, a.point_step, a.threshold_1_percent, a.threshold_2_percent, "
        "a.threshold_3_percent, a.threshold_4_percent, a.notes, c.entry_type "
        "FROM grades_assessment a JOIN grades_gradecategory c ON c.id = a.category_id "
        "WHERE " +
            db::id_list_match(m_db, "a.id", 1));
    statement.bind_ids(1, ids);
    std::vector<std::pair<Assessment, EntryType>> rows;
    while (statement.step()) {
        RowReader row(statement);
        Assessment assessment = read_assessment(row);
        rows.emplace_back(std::move(assessment), row.entry_type());
    }
    return rows;
}

namespace {

auto stored_columns(const Assessment& assessment) {
    using detail::column;
    return std::tuple{column("title", assessment.title),
                      column("date", assessment.date),
                      column("term", assessment.term),
                      column("weight", assessment.weight),
                      column("max_points", assessment.max_points),
                      column("point_step", assessment.point_step),
                      column("threshold_1_percent", assessment.threshold_1_percent),
                      column("threshold_2_percent", assessment.threshold_2_percent),
                      column("threshold_3_percent", assessment.threshold_3_percent),
                      column("threshold_4_percent", assessment.threshold_4_percent),
                      column("notes", assessment.notes),
                      column("class_group_id", assessment.class_group_id),
                      column("category_id", assessment.category_id)};
}

}  // namespace

void AssessmentRepository::save(Assessment& assessment) {
    std::optional<GradeCategory> category =
        GradeCategoryRepository(m_db).find(assessment.category_id);
    if (!category || category->class_group_id != assessment.class_group_id)
        throw SaveRefused("Die Kategorie gehört nicht zum Fach dieser Leistung.");
    if (assessment.id == 0)
        return insert(assessment);
    detail::update_record(m_db, "grades_assessment", assessment, stored_columns(assessment));
}

void AssessmentRepository::insert(Assessment& assessment) {
    detail::insert_record(m_db, "grades_assessment", assessment, stored_columns(assessment));
}

void AssessmentRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_assessment", Assessment::info().label, id,
                          detail::cascade_delete_assessment);
}

}  // namespace pennrix::records
