#include "records/detail/cascade.h"

#include "records/detail/lookup.h"
#include "records/detail/stored_values.h"
#include "records/detail/write_scope.h"

namespace pennrix::records::detail {

namespace {

// The filters below are fixed SQL over one table with the id bound as ?1; no value ever becomes
// part of the statement text.

void delete_grades_where(db::Connection& db, const std::string& grade_filter, std::int64_t id) {
    execute(db,
            "DELETE FROM grades_gradeauditlog WHERE grade_id IN "
            "(SELECT id FROM grades_grade WHERE " +
                grade_filter + ")",
            id);
    execute(db, "DELETE FROM grades_grade WHERE " + grade_filter, id);
}

void delete_assessments_where(db::Connection& db, const std::string& assessment_filter,
                              std::int64_t id) {
    delete_grades_where(
        db, "assessment_id IN (SELECT id FROM grades_assessment WHERE " + assessment_filter + ")",
        id);
    execute(db, "DELETE FROM grades_assessment WHERE " + assessment_filter, id);
}

std::vector<std::int64_t> ids_where(db::Connection& db, const std::string& sql, std::int64_t id) {
    return query_rows(
        db, sql, [](RowReader& row) { return row.int64(); }, id);
}

}  // namespace

void remove_record(db::Connection& db, const std::string& table, std::string_view label,
                   std::int64_t id, Cascade cascade) {
    WriteScope scope(db);
    if (query_int64(db, "SELECT COUNT(*) FROM " + table + " WHERE id = ?", id) == 0) {
        throw_not_found(label, id);
    }
    if (cascade) {
        cascade(db, id);
    } else {
        execute(db, "DELETE FROM " + table + " WHERE id = ?", id);
    }
    scope.commit();
}

void cascade_delete_grade(db::Connection& db, std::int64_t grade_id) {
    delete_grades_where(db, "id = ?1", grade_id);
}

void cascade_delete_assessment(db::Connection& db, std::int64_t assessment_id) {
    delete_assessments_where(db, "id = ?1", assessment_id);
}

void cascade_delete_category(db::Connection& db, std::int64_t category_id) {
    delete_assessments_where(db, "category_id = ?1", category_id);
    execute(db, "DELETE FROM grades_gradecategory WHERE id = ?1", category_id);
}

void cascade_delete_class_group(db::Connection& db, std::int64_t class_group_id) {
    // An assessment hangs on the subject both directly and through its category.
    delete_assessments_where(db,
                             "class_group_id = ?1 OR category_id IN "
                             "(SELECT id FROM grades_gradecategory WHERE class_group_id = ?1)",
                             class_group_id);
    execute(db, "DELETE FROM grades_gradecategory WHERE class_group_id = ?1", class_group_id);
    execute(db, "DELETE FROM grades_finalgrade WHERE class_group_id = ?1", class_group_id);
    execute(db, "DELETE FROM grades_studentsubjectnote WHERE class_group_id = ?1", class_group_id);
    execute(db,
            "UPDATE grades_studentobservation SET class_group_id = NULL WHERE class_group_id = ?1",
            class_group_id);
    execute(db, "DELETE FROM grades_classgroup WHERE id = ?1", class_group_id);
}

void cascade_delete_student(db::Connection& db, std::int64_t student_id) {
    delete_grades_where(db, "student_id = ?1", student_id);
    execute(db, "DELETE FROM grades_finalgrade WHERE student_id = ?1", student_id);
    execute(db, "DELETE FROM grades_studentobservation WHERE student_id = ?1", student_id);
    execute(db, "DELETE FROM grades_studentsubjectnote WHERE student_id = ?1", student_id);
    execute(db, "DELETE FROM grades_student WHERE id = ?1", student_id);
}

void cascade_delete_school_class(db::Connection& db, std::int64_t school_class_id) {
    for (std::int64_t group_id : ids_where(
             db, "SELECT id FROM grades_classgroup WHERE school_class_id = ?1", school_class_id)) {
        cascade_delete_class_group(db, group_id);
    }
    for (std::int64_t student_id : ids_where(
             db, "SELECT id FROM grades_student WHERE school_class_id = ?1", school_class_id)) {
        cascade_delete_student(db, student_id);
    }
    execute(db, "DELETE FROM grades_schoolclass WHERE id = ?1", school_class_id);
}

void cascade_delete_grade_scale_template(db::Connection& db, std::int64_t template_id) {
    execute(db,
            "UPDATE grades_gradecategory SET grade_scale_template_id = NULL "
            "WHERE grade_scale_template_id = ?1",
            template_id);
    execute(db, "DELETE FROM grades_gradescaletemplate WHERE id = ?1", template_id);
}

}  // namespace pennrix::records::detail
