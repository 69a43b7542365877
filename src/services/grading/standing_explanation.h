// How a standing comes about: every result with its weight, the category averages and the
// standing as a weighted mean written out with the numbers that give it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/decimal.h"
#include "records/choices.h"
#include "records/grading.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// One assessment of a category for the student: what counts, or why it does not.
struct ExplainedResult {
    records::Assessment assessment;
    std::optional<records::Grade> grade;  // nothing when no result was ever entered
    std::optional<core::Decimal> value;   // the effective value; nothing when it does not count
    std::string reason;                   // why it does not count ("entschuldigt", ...)
};

struct ExplainedCategory {
    records::GradeCategory category;
    std::vector<ExplainedResult> results;  // by date, then title
    core::Decimal value_sum;               // Σ value × assessment weight of the counting ones
    core::Decimal weight_sum;              // Σ assessment weight of the counting ones
    std::optional<core::Decimal> average;  // rounded to hundredths; nothing without a result
    // "(2 × 1 + 3 × 2) ÷ 3 = 2,67", or empty without a counting result.
    std::string arithmetic;
};

struct StandingExplanation {
    std::vector<ExplainedCategory> categories;  // those that count, by name, as the standing
    std::optional<core::Decimal> standing;      // exactly the standing of the same term view
    // "(2,13 × 3 + 1,5 × 2) ÷ 5 ≈ 1,88": each category average times its weight, over the sum
    // of the weights. An average is written exactly: with up to four places, else as the
    // quotient of its sums; "=" when the mean needs no rounding, "≈" when it was rounded to
    // hundredths. Empty without a standing.
    std::string arithmetic;
};

// "Sehr gut" .. "Nicht genügend" for the whole grades 1 to 5, empty for anything else.
std::string_view grade_word(const core::Decimal& grade);

// Which categories count: the active ones (student page, conference, reports) or all of them
// (the workspace's matrix).
enum class CountedCategories { ACTIVE, ALL };

// The explanation of the student's standing in the subject for one term (both terms when
// absent), computed with the same effective values, sums and standing algorithm as the standing.
StandingExplanation explain_standing(db::Connection& db, const records::Student& student,
                                     const records::ClassGroup& class_group,
                                     std::optional<records::Term> term,
                                     CountedCategories counted = CountedCategories::ACTIVE);

}  // namespace pennrix::services
