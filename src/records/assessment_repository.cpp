#include "records/assessment_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"
#include "records/grade_category_repository.h"
#include "records/grade_computation.h"
#include "records/save_refused.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<Assessment>("a");
const std::string ORDER = " ORDER BY a.date DESC, a.title, a.id";

detail::RecordQueries<Assessment> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "a.id", detail::read_record<Assessment>};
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
    // The qualification is needed: inside this method the plain name finds the method itself,
    // which hides the free function.
    return records::entry_type(assessment, category);
}

std::vector<std::pair<Assessment, EntryType>> AssessmentRepository::list_with_entry_types(
    const std::vector<std::int64_t>& ids) {
    // The ids go in as one bound list, so the statement stays the same for any count.
    const std::string sql = "SELECT " + detail::column_list<Assessment>("a") +
                            ", c.entry_type FROM grades_assessment a "
                            "JOIN grades_gradecategory c ON c.id = a.category_id WHERE " +
                            db::id_list_match(m_db, "a.id", 1);
    return detail::query_rows(
        m_db, sql,
        [](RowReader& row) {
            Assessment assessment = detail::read_record<Assessment>(row);
            return std::pair{std::move(assessment), row.entry_type()};
        },
        detail::IdList{ids});
}

void AssessmentRepository::save(Assessment& assessment) {
    std::optional<GradeCategory> category =
        GradeCategoryRepository(m_db).find(assessment.category_id);
    if (!category || category->class_group_id != assessment.class_group_id)
        throw SaveRefused("Die Kategorie gehört nicht zum Fach dieser Leistung.");
    if (assessment.id == 0)
        return insert(assessment);
    detail::update_record(m_db, assessment);
}

void AssessmentRepository::insert(Assessment& assessment) {
    detail::insert_record(m_db, assessment);
}

void AssessmentRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_assessment", Assessment::info().label, id,
                          detail::cascade_delete_assessment);
}

}  // namespace pennrix::records
