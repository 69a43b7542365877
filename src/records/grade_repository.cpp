#include "records/grade_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/insert_or_find.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT =
    "SELECT g.id, g.student_id, g.assessment_id, g.value, g.points, g.participation_symbol, "
    "g.comment, g.is_excused, g.created_at, g.updated_at FROM grades_grade g "
    "LEFT JOIN grades_student s ON s.id = g.student_id "
    "LEFT JOIN grades_assessment a ON a.id = g.assessment_id ";
const std::string ORDER = " ORDER BY s.last_name, s.first_name, a.date, g.id";

Grade read_grade(RowReader& row) {
    Grade grade;
    grade.id = row.int64();
    grade.student_id = row.int64();
    grade.assessment_id = row.int64();
    grade.value = row.optional_decimal(GRADE_VALUE_PLACES);
    grade.points = row.optional_decimal(POINTS_PLACES);
    grade.participation_symbol = row.text();
    grade.comment = row.text();
    grade.is_excused = row.boolean();
    grade.created_at = row.timestamp();
    grade.updated_at = row.timestamp();
    return grade;
}

detail::RecordQueries<Grade> queries(SQLite::Database& db) {
    return {db, SELECT, ORDER, "g.id", read_grade};
}

}  // namespace

std::optional<Grade> GradeRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

Grade GradeRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<Grade> GradeRepository::list() {
    return queries(m_db).list();
}

void GradeRepository::for_each_in_book_order(const std::function<bool(const Grade&)>& visit) {
    // A missing subject or year sorts like the empty record the report tables show for it.
    static const std::string BOOK_ORDER =
        SELECT +
        "LEFT JOIN grades_classgroup cg ON cg.id = a.class_group_id "
        "LEFT JOIN grades_schoolyear y ON y.id = cg.school_year_id "
        "ORDER BY COALESCE(y.starts_on, '1970-01-01'), COALESCE(cg.name, ''), "
        "COALESCE(s.last_name, ''), COALESCE(s.first_name, ''), a.date, g.id";
    detail::for_each_row(m_db, BOOK_ORDER, read_grade, visit);
}

std::vector<Grade> GradeRepository::list_by_assessment(std::int64_t assessment_id) {
    return queries(m_db).list_where("g.assessment_id = ?", assessment_id);
}

std::vector<Grade> GradeRepository::list_by_student(std::int64_t student_id) {
    return queries(m_db).list_where("g.student_id = ?", student_id);
}

std::unordered_map<std::int64_t, GradeLinks> GradeRepository::list_links() {
    auto rows = detail::query_rows(m_db, "SELECT id, student_id, assessment_id FROM grades_grade",
                                   [](RowReader& row) {
                                       std::int64_t id = row.int64();
                                       std::int64_t student_id = row.int64();
                                       return std::pair(id, GradeLinks{student_id, row.int64()});
                                   });
    return {rows.begin(), rows.end()};
}

std::optional<Grade> GradeRepository::find_for(std::int64_t student_id,
                                               std::int64_t assessment_id) {
    return queries(m_db).find_where("g.student_id = ? AND g.assessment_id = ?", student_id,
                                    assessment_id);
}

FoundOrCreated<Grade> GradeRepository::find_or_create(std::int64_t student_id,
                                                      std::int64_t assessment_id) {
    core::Timestamp now = core::Timestamp::now();
    return detail::insert_or_find<Grade>(
        m_db,
        "INSERT INTO grades_grade (value, points, participation_symbol, comment, is_excused, "
        "created_at, updated_at, assessment_id, student_id) "
        "VALUES (NULL, NULL, '', '', 0, ?, ?, ?, ?) "
        "ON CONFLICT (student_id, assessment_id) DO NOTHING",
        [&] { return find_for(student_id, assessment_id); }, now, now, assessment_id, student_id);
}

namespace {

// The stored columns beside their values; created_at is written once, by the insert.
auto stored_columns(const Grade& grade) {
    using detail::column;
    return std::tuple{column("value", grade.value),
                      column("points", grade.points),
                      column("participation_symbol", grade.participation_symbol),
                      column("comment", grade.comment),
                      column("is_excused", grade.is_excused),
                      column("updated_at", grade.updated_at),
                      column("assessment_id", grade.assessment_id),
                      column("student_id", grade.student_id)};
}

}  // namespace

void GradeRepository::save(Grade& grade) {
    if (grade.id == 0)
        return insert(grade);
    grade.updated_at = core::Timestamp::now();
    detail::update_record(m_db, "grades_grade", grade, stored_columns(grade));
}

void GradeRepository::insert(Grade& grade) {
    grade.created_at = grade.updated_at = core::Timestamp::now();
    detail::insert_record(
        m_db, "grades_grade", grade,
        std::tuple_cat(stored_columns(grade),
                       std::tuple{detail::column("created_at", grade.created_at)}));
}

void GradeRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_grade", Grade::info().label, id,
                          detail::cascade_delete_grade);
}

}  // namespace pennrix::records
