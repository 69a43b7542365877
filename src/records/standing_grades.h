// The results that averages and standings are computed from, read in one query per subject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "records/choices.h"
#include "records/grading.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// What counts of one assessment: weight, term, category and how points become a grade. Only
// weight, term, category_id, max_points, point_step and the four thresholds are read.
struct StandingAssessment {
    Assessment assessment;
    EntryType entry_type = EntryType::NOTE;  // its category's
};

struct StandingGradeFilter {
    std::int64_t class_group_id = 0;
    std::span<const std::int64_t> student_ids;
    std::span<const std::int64_t> category_ids;
    std::optional<Term> term;  // every term when absent
};

// Called once per readable result. `assessment_index` numbers the distinct assessments from 0 in
// the order they come; the results of one assessment come one after the other, so the caller
// can keep whatever it derives from an assessment (its point thresholds) until the index moves.
// Of the grade only student_id, value, points, participation_symbol and is_excused are read.
using StandingGradeVisitor = std::function<void(
    const Grade& grade, const StandingAssessment& assessment, std::size_t assessment_index)>;

// The grades of the given students in the assessments of the subject whose category is among
// the given ones, in one statement whatever the numbers of students and categories, streamed to
// `visit` without keeping them. A row whose stored values cannot be read (a term other than 1
// and 2, an unknown entry type, a decimal that is no number) counts as not counting: it is left
// out, and the rows left out are reported once per call as a warning in the log. Gives their
// number.
std::size_t visit_standing_grades(db::Connection& db, const StandingGradeFilter& filter,
                                  const StandingGradeVisitor& visit);

// One result of the whole book as `visit_book_standing_grades` reads it. `grade` and `assessment`
// are null when a stored value of the result or of its assessment cannot be read: such a result
// counts as not counting, and the caller decides whether it would have been counted (and warns).
struct BookStandingGrade {
    std::int64_t class_group_id = 0;
    std::int64_t category_id = 0;
    std::int64_t student_id = 0;
    const Grade* grade = nullptr;
    const StandingAssessment* assessment = nullptr;
    // Numbers the assessments from 0, the same for every result of one assessment; the results
    // come in no particular order.
    std::size_t assessment_index = 0;
};
using BookStandingVisitor = std::function<void(const BookStandingGrade& result)>;

// Every result of the book whose assessment and category exist, in one pass over the results
// table (the assessments are read once beforehand), for computing the standings of all subjects
// at once. Of the grade only student_id, value, points, participation_symbol and is_excused are
// read; of the assessment also its id and class_group_id.
//
// The results table is read in pieces, one on `db` and one on each of `readers` (connections that
// read the same state, db::open_readers_of_same_moment), each on a thread of its own. The results
// are handed out in `parts` parts, each visited on a thread of its own while they are read: every
// result of one class group belongs to the same part, and the results of a part are
// visited one after another. So whatever `visit` keeps per class group needs no lock. Before the
// first result, `prepare` is told the number of assessments (every assessment_index lies below
// it) on the calling thread, so that what is kept per assessment can be made there once. What
// `visit` or a reading throws is rethrown here once every thread has ended.
void visit_book_standing_grades(db::Connection& db,
                                std::span<const std::unique_ptr<db::Connection>> readers,
                                std::size_t parts,
                                const std::function<void(std::size_t assessments)>& prepare,
                                const BookStandingVisitor& visit);

// The warning that `count` results of the subject were left out for unreadable stored values.
void warn_unreadable_standing_grades(std::size_t count, std::int64_t class_group_id);

}  // namespace pennrix::records
