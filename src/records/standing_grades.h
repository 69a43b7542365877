// The results that averages and standings are computed from, read in one query per subject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "records/choices.h"
#include "records/grading.h"

namespace SQLite {
class Database;
}

namespace pennrix::records {

// What counts of one assessment: weight, term, category and how points become a grade. Only
// weight, term, category_id, max_points, point_step and the four thresholds are read.
struct StandingAssessment {
    Assessment assessment;
    EntryType entry_type = EntryType::NOTE;  // its category's
};

// One result: only student_id, value, points, participation_symbol and is_excused are read.
struct StandingGrade {
    Grade grade;
    std::size_t assessment = 0;  // index into StandingGrades::assessments
};

struct StandingGrades {
    // Each distinct assessment once, so that its thresholds are computed once per query.
    std::vector<StandingAssessment> assessments;
    std::vector<StandingGrade> grades;
    // Rows left out because a stored value could not be read (a term other than 1 and 2, an
    // unknown entry type, a decimal that is no number); each such result counts as not counting.
    std::size_t skipped = 0;
};

struct StandingGradeFilter {
    std::int64_t class_group_id = 0;
    std::span<const std::int64_t> student_ids;
    std::span<const std::int64_t> category_ids;
    std::optional<Term> term;  // every term when absent
};

// The grades of the given students in the assessments of the subject whose category is among
// the given ones, in one statement whatever the numbers of students and categories. Skipped rows
// are reported once per call as a warning in the log.
StandingGrades read_standing_grades(SQLite::Database& db, const StandingGradeFilter& filter);

}  // namespace pennrix::records
