// Weighted category averages and the standing ("Stand") of students in one subject.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/decimal.h"
#include "records/choices.h"
#include "records/grading.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// Nothing for nothing, else the value rounded to hundredths, half away from zero (2.125 -> 2.13).
std::optional<core::Decimal> quantize_grade(const std::optional<core::Decimal>& value);

// One category's average in a breakdown or in `category_averages`: rounded to hundredths, or
// nothing when the category has no counting result.
struct CategoryAverage {
    records::GradeCategory category;
    std::optional<core::Decimal> average;
};

// The pair (standing, breakdown): the standing with two places or nothing, and one entry per
// category considered, in the order considered.
struct Standing {
    std::optional<core::Decimal> standing;
    std::vector<CategoryAverage> breakdown;
};

// One student's row of the batch form.
struct StudentStandingRow {
    Standing midyear;     // over the assessments of term 1
    Standing secondterm;  // over the assessments of term 2
    Standing overall;     // over all assessments of the subject
    // One per given category in the given order, over the terms the filter selects.
    std::vector<CategoryAverage> category_averages;
};

// The unrounded weighted average of the student's counting results in the category's
// assessments (of `term` only, when given); nothing without a counting result. One query.
std::optional<core::Decimal> student_category_average(db::Connection& db,
                                                      const records::Student& student,
                                                      const records::GradeCategory& category,
                                                      std::optional<records::Term> term);

// The standing over the subject's active categories in name order (one query per category);
// (nothing, empty breakdown) without a subject.
Standing student_current_standing(db::Connection& db, const records::Student& student,
                                  const records::ClassGroup* class_group,
                                  std::optional<records::Term> term);

// The rows of a whole class in one subject from one query: every given student has a row, the
// given categories (active or not) count in the given order; `term_filter` selects the terms of
// `category_averages`. Rows computed before are given again while no change has been committed
// since (and the connection is in no transaction of its own).
std::map<std::int64_t, StudentStandingRow> build_student_standing_rows(
    db::Connection& db, std::span<const records::Student> students,
    const records::ClassGroup& class_group, std::span<const records::GradeCategory> categories,
    std::optional<records::Term> term_filter);

// The same rows, always computed anew.
std::map<std::int64_t, StudentStandingRow> compute_student_standing_rows(
    db::Connection& db, std::span<const records::Student> students,
    const records::ClassGroup& class_group, std::span<const records::GradeCategory> categories,
    std::optional<records::Term> term_filter);

// One subject of a whole-book computation: what compute_student_standing_rows is given.
struct SubjectBatch {
    const records::ClassGroup& class_group;
    std::span<const records::Student> students;
    std::span<const records::GradeCategory> categories;
};

// The rows of every subject (each subject once), in the order given, exactly as
// compute_student_standing_rows gives them one by one, from a single pass over the results of
// the whole book: for the downloads, which need every subject. The results are read in pieces on
// `db` and on `readers` (db::open_readers_of_same_moment), when there are any.
std::vector<std::map<std::int64_t, StudentStandingRow>> compute_book_standing_rows(
    db::Connection& db, std::span<const std::unique_ptr<db::Connection>> readers,
    std::span<const SubjectBatch> subjects, std::optional<records::Term> term_filter);

// The standings of one term only, reading only that term's results in one query: the same as
// `midyear` or `secondterm` of build_student_standing_rows, for pages that need no other view.
std::map<std::int64_t, Standing> build_term_standings(
    db::Connection& db, std::span<const records::Student> students,
    const records::ClassGroup& class_group, std::span<const records::GradeCategory> categories,
    records::Term term);

}  // namespace pennrix::services
