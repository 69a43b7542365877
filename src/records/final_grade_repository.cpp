#include "records/final_grade_repository.h"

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
    "SELECT f.id, f.student_id, f.class_group_id, f.midyear_grade, f.final_grade "
    "FROM grades_finalgrade f ";
const std::string ORDER = " ORDER BY f.id";

// Reads in the column order of SELECT, so both must change together. The grades use
// optional_int64() because int64() would turn NULL into 0.
FinalGrade read_final_grade(RowReader& row) {
    FinalGrade final_grade;
    final_grade.id = row.int64();
    final_grade.student_id = row.int64();
    final_grade.class_group_id = row.int64();
    final_grade.midyear_grade = row.optional_int64();
    final_grade.final_grade = row.optional_int64();
    return final_grade;
}

detail::RecordQueries<FinalGrade> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "f.id", read_final_grade};
}

}  // namespace

std::optional<FinalGrade> FinalGradeRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

FinalGrade FinalGradeRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<FinalGrade> FinalGradeRepository::list() {
    return queries(m_db).list();
}

std::vector<FinalGrade> FinalGradeRepository::list_by_student(std::int64_t student_id) {
    return queries(m_db).list_where("f.student_id = ?", student_id);
}

std::vector<FinalGrade> FinalGradeRepository::list_by_class_group(std::int64_t class_group_id) {
    return queries(m_db).list_where("f.class_group_id = ?", class_group_id);
}

std::optional<FinalGrade> FinalGradeRepository::find_for(std::int64_t student_id,
                                                         std::int64_t class_group_id) {
    return queries(m_db).find_where("f.student_id = ? AND f.class_group_id = ?", student_id,
                                    class_group_id);
}

FoundOrCreated<FinalGrade> FinalGradeRepository::find_or_create(std::int64_t student_id,
                                                                std::int64_t class_group_id) {
    // The trailing values follow the INSERT's column list, class group before student, the reverse
    // of this method's parameters. The conflict target needs a unique index on that pair.
    return detail::insert_or_find<FinalGrade>(
        m_db,
        "INSERT INTO grades_finalgrade (midyear_grade, final_grade, class_group_id, student_id) "
        "VALUES (NULL, NULL, ?, ?) ON CONFLICT (student_id, class_group_id) DO NOTHING",
        [&] { return find_for(student_id, class_group_id); }, class_group_id, student_id);
}

namespace {

// The id is left out because the helpers bind it themselves. The columns refer to fields of
// final_grade, so the record must outlive the tuple.
auto stored_columns(const FinalGrade& final_grade) {
    using detail::column;
    return std::tuple{column("midyear_grade", final_grade.midyear_grade),
                      column("final_grade", final_grade.final_grade),
                      column("class_group_id", final_grade.class_group_id),
                      column("student_id", final_grade.student_id)};
}

}  // namespace

void FinalGradeRepository::save(FinalGrade& final_grade) {
    if (final_grade.id == 0)
        return insert(final_grade);
    detail::update_record(m_db, "grades_finalgrade", final_grade, stored_columns(final_grade));
}

// A nonzero id is kept; with 0 the database assigns one, which is written back to final_grade.
void FinalGradeRepository::insert(FinalGrade& final_grade) {
    detail::insert_record(m_db, "grades_finalgrade", final_grade, stored_columns(final_grade));
}

void FinalGradeRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_finalgrade", FinalGrade::info().label, id);
}

}  // namespace pennrix::records
