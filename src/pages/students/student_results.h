// What the student page and the parent view read about one student: the subjects of the class
// and the student's listed results.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/decimal.h"
#include "records/grading.h"
#include "records/school_structure.h"
#include "services/grading/standing.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages {

// One subject of the class with what the pages read about it.
struct Subject {
    records::ClassGroup group;
    std::vector<records::GradeCategory> categories;  // by name
    std::map<std::int64_t, records::Assessment> assessments;
};

// One listed result.
struct ResultEntry {
    const Subject* subject = nullptr;
    const records::Assessment* assessment = nullptr;
    const records::GradeCategory* category = nullptr;
    records::Grade grade;
    std::optional<core::Decimal> value;
};

// The subjects of the class by subject name, with their categories and assessments.
std::vector<Subject> read_subjects(db::Connection& db, std::int64_t class_id);

// The student's results in the class's subjects that have a value, a comment or the excused
// mark, by assessment date, subject name and assessment title (one query).
std::vector<ResultEntry> listed_results(db::Connection& db, const records::Student& student,
                                        const std::vector<Subject>& subjects);

// The student's standings in the subject (term 1, term 2, whole year) and the category averages
// over all terms, over the active categories by name: the batch form for one student, one query.
services::StudentStandingRow subject_standing(db::Connection& db, const records::Student& student,
                                              const Subject& subject);

}  // namespace pennrix::pages
