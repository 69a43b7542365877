// Internal to the standings: the counting results of a query, with their effective values.
#pragma once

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
    // Unrounded; nothing when no weight was added.
    std::optional<core::Decimal> average() const {
        if (weight.is_zero())
            return std::nullopt;
        return total / weight;
    }
};

// Calls visit(grade, assessment, value) for every result whose effective value has a value;
// each assessment's point thresholds are computed once.
template <class Visit>
void for_each_counting_result(const records::StandingGrades& read, Visit visit) {
    std::vector<std::optional<std::array<records::GradeThreshold, 4>>> thresholds(
        read.assessments.size());
    for (const records::StandingGrade& result : read.grades) {
        const records::StandingAssessment& assessment = read.assessments[result.assessment];
        auto& scale = thresholds[result.assessment];
        if (!scale && assessment.entry_type == records::EntryType::POINTS)
            scale = records::threshold_map(assessment.assessment);
        std::optional<core::Decimal> value =
            scale ? records::effective_value(result.grade, assessment.assessment,
                                             assessment.entry_type, *scale)
                  : records::effective_value(result.grade, assessment.assessment,
                                             assessment.entry_type);
        if (value)
            visit(result.grade, assessment.assessment, *value);
    }
}

}  // namespace pennrix::services::detail
