// Counting what a deletion would take with it, with counting queries only (no records loaded).
#pragma once

#include <cstdint>

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

struct SchoolYearDependents {
    std::int64_t classes = 0;
    std::int64_t subjects = 0;  // subjects that still name the year, with or without a class
};

struct SchoolClassDependents {
    std::int64_t students = 0;
    std::int64_t subjects = 0;
    std::int64_t assessments = 0;  // of its subjects
    std::int64_t grades = 0;       // results of its students
};

struct ClassGroupDependents {
    std::int64_t categories = 0;
    std::int64_t assessments = 0;
    std::int64_t grades = 0;  // results of its assessments
    std::int64_t final_grades = 0;
};

struct CategoryDependents {
    std::int64_t assessments = 0;
    std::int64_t grades = 0;
};

struct StudentDependents {
    std::int64_t grades = 0;
    std::int64_t final_grades = 0;
    std::int64_t observations = 0;
};

SchoolYearDependents count_dependents_of_year(db::Connection& db, std::int64_t year_id);
SchoolClassDependents count_dependents_of_class(db::Connection& db, std::int64_t class_id);
ClassGroupDependents count_dependents_of_subject(db::Connection& db, std::int64_t group_id);
CategoryDependents count_dependents_of_category(db::Connection& db, std::int64_t category_id);
StudentDependents count_dependents_of_student(db::Connection& db, std::int64_t student_id);
// Results of the assessment that hold a grade, points or a participation symbol.
std::int64_t count_entered_grades(db::Connection& db, std::int64_t assessment_id);
// Categories that name the template as theirs.
std::int64_t count_categories_using_template(db::Connection& db, std::int64_t template_id);

}  // namespace pennrix::records
