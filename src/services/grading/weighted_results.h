// Internal to the standings: the counting results of a query, with their effective values.
#pragma once

#include <array>
#include <optional>

#include "core/decimal.h"
#include "records/grade_computation.h"
#include "records/standing_grades.h"

namespace pennrix::services::detail {

// Value × weight and weight, summed over the counting results of one bucket.
struct WeightedSum {
    core::Decimal total;
    core::Decimal weight;

    void add(const core::Decimal& value, const core::Decimal& value_weight) {
        total += value * value_weight;
        weight += value_weight;
    }
    // The sums of both sets of results.
    friend WeightedSum operator+(const WeightedSum& a, const WeightedSum& b) {
        return {a.total + b.total, a.weight + b.weight};
    }
    // Unrounded; nothing when no weight was added.
    std::optional<core::Decimal> average() const {
        if (weight.is_zero())
            return std::nullopt;
        return total / weight;
    }
};

// Reads the results that `filter` selects and calls visit(grade, assessment, value) for every
// one whose effective value has a value; each assessment's point thresholds are computed once.
template <class Visit>
void for_each_counting_result(db::Connection& db, const records::StandingGradeFilter& filter,
                              Visit visit) {
    std::optional<std::array<records::GradeThreshold, 4>> thresholds;
    std::size_t thresholds_of = 0;
    records::visit_standing_grades(
        db, filter,
        [&](const records::Grade& grade, const records::StandingAssessment& read,
            std::size_t assessment_index) {
            if (read.entry_type == records::EntryType::POINTS &&
                (!thresholds || thresholds_of != assessment_index)) {
                thresholds = records::threshold_map(read.assessment);
                thresholds_of = assessment_index;
            }
            std::optional<core::Decimal> value =
                read.entry_type == records::EntryType::POINTS
                    ? records::effective_value(grade, read.assessment, read.entry_type, *thresholds)
                    : records::effective_value(grade, read.assessment, read.entry_type);
            if (value)
                visit(grade, read.assessment, *value);
        });
}

}  // namespace pennrix::services::detail
