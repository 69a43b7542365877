#include "records/dependent_counts.h"

#include "db/connection.h"

#include <algorithm>
#include <string>

namespace pennrix::records {

namespace {

// One COUNT(*) query with the id bound to every `?` of it.
std::int64_t count(db::Connection& db, const std::string& sql, std::int64_t id) {
    auto query = db.prepare(sql);
    const auto marks = std::count(sql.begin(), sql.end(), '?');
    for (int index = 1; index <= marks; ++index)
        query->bind(index, id);
    query->step();
    return query->int64(0);
}

}  // namespace

SchoolYearDependents count_dependents_of_year(db::Connection& db, std::int64_t year_id) {
    return {
        count(db, "SELECT COUNT(*) FROM grades_schoolclass WHERE school_year_id = ?", year_id),
        count(db, "SELECT COUNT(*) FROM grades_classgroup WHERE school_year_id = ?", year_id),
    };
}

SchoolClassDependents count_dependents_of_class(db::Connection& db, std::int64_t class_id) {
    return {
        count(db, "SELECT COUNT(*) FROM grades_student WHERE school_class_id = ?", class_id),
        count(db, "SELECT COUNT(*) FROM grades_classgroup WHERE school_class_id = ?", class_id),
        count(db,
              "SELECT COUNT(*) FROM grades_assessment a JOIN grades_classgroup g "
              "ON g.id = a.class_group_id WHERE g.school_class_id = ?",
              class_id),
        count(db,
              "SELECT COUNT(*) FROM grades_grade r JOIN grades_student s ON s.id = r.student_id "
              "WHERE s.school_class_id = ?",
              class_id),
    };
}

ClassGroupDependents count_dependents_of_subject(db::Connection& db, std::int64_t group_id) {
    return {
        count(db, "SELECT COUNT(*) FROM grades_gradecategory WHERE class_group_id = ?", group_id),
        count(db, "SELECT COUNT(*) FROM grades_assessment WHERE class_group_id = ?", group_id),
        count(db,
              "SELECT COUNT(*) FROM grades_grade r JOIN grades_assessment a "
              "ON a.id = r.assessment_id WHERE a.class_group_id = ?",
              group_id),
        count(db, "SELECT COUNT(*) FROM grades_finalgrade WHERE class_group_id = ?", group_id),
    };
}

CategoryDependents count_dependents_of_category(db::Connection& db, std::int64_t category_id) {
    return {
        count(db, "SELECT COUNT(*) FROM grades_assessment WHERE category_id = ?", category_id),
        count(db,
              "SELECT COUNT(*) FROM grades_grade r JOIN grades_assessment a "
              "ON a.id = r.assessment_id WHERE a.category_id = ?",
              category_id),
    };
}

StudentDependents count_dependents_of_student(db::Connection& db, std::int64_t student_id) {
    return {
        count(db, "SELECT COUNT(*) FROM grades_grade WHERE student_id = ?", student_id),
        count(db, "SELECT COUNT(*) FROM grades_finalgrade WHERE student_id = ?", student_id),
        count(db, "SELECT COUNT(*) FROM grades_studentobservation WHERE student_id = ?",
              student_id),
    };
}

std::int64_t count_entered_grades(db::Connection& db, std::int64_t assessment_id) {
    return count(db,
                 "SELECT COUNT(*) FROM grades_grade WHERE assessment_id = ? AND (value IS NOT "
                 "NULL OR points IS NOT NULL OR participation_symbol <> '')",
                 assessment_id);
}

std::int64_t count_categories_using_template(db::Connection& db, std::int64_t template_id) {
    return count(db, "SELECT COUNT(*) FROM grades_gradecategory WHERE grade_scale_template_id = ?",
                 template_id);
}

}  // namespace pennrix::records
