/*
 * Works out which grade a result counts with, from the records alone and without stored state. For
 * points, threshold_map turns the assessment's percentages into point limits and grade_for_points
 * takes the first one reached. effective_value decides on excused and hand-entered results before
 * it falls back to the automatic value. Both public forms share templates that take the thresholds
 * as a callable, so the limits are computed only when points need them.
 */
#include "records/grade_computation.h"

#include <stdexcept>

namespace pennrix::records {

using core::Decimal;

EntryType entry_type(const Assessment& assessment, const GradeCategory& category) {
    // Only ids are compared, so two records still at their initial 0 pass as matching.
    if (assessment.category_id != category.id) {
        throw std::logic_error("the category given is not the assessment's own");
    }
    return category.entry_type;
}

std::optional<Decimal> threshold_points(const Assessment& assessment, const Decimal& percent) {
    if (!assessment.max_points)
        return std::nullopt;
    // With 45 maximum points and 90 percent this gives 40.5, still unrounded.
    Decimal raw = *assessment.max_points * percent / Decimal(100);
    const Decimal& step = assessment.point_step;
    // A step outside the choices can only come from a hand-edited file; rather than divide by
    // zero, such a step leaves the threshold unrounded.
    if (step.is_zero() || step.is_negative())
        return raw;
    // Counts the steps, rounds the count up and scales back: 40.5 with step 1 becomes 41, with
    // step 0.5 it stays 40.5. Rounding down would grant the grade below its percentage.
    return (raw / step).to_integral(core::Rounding::Ceiling) * step;
}

std::array<GradeThreshold, 4> threshold_map(const Assessment& assessment) {
    return {{
        {1, threshold_points(assessment, assessment.threshold_1_percent)},
        {2, threshold_points(assessment, assessment.threshold_2_percent)},
        {3, threshold_points(assessment, assessment.threshold_3_percent)},
        {4, threshold_points(assessment, assessment.threshold_4_percent)},
    }};
}

std::optional<Decimal> grade_for_points(const Assessment& assessment,
                                        const std::optional<Decimal>& points) {
    if (!points || !assessment.max_points)
        return std::nullopt;
    return grade_for_points(assessment, threshold_map(assessment), points);
}

std::optional<Decimal> grade_for_points(const Assessment& assessment,
                                        const std::array<GradeThreshold, 4>& thresholds,
                                        const std::optional<Decimal>& points) {
    if (!points || !assessment.max_points)
        return std::nullopt;
    // The order from grade 1 to 4 matters because the first match ends the search. With limits 41,
    // 36, 30 and 23, 35 points miss the first two and earn a 3, while 22.5 points miss all four
    // and earn a 5. Points equal to a limit reach it.
    for (const GradeThreshold& threshold : thresholds) {
        if (threshold.points && *threshold.points <= *points)
            return Decimal(threshold.grade);
    }
    return Decimal(5);
}

namespace {

// The automatic value, with the thresholds computed only when points need them.
template <class Thresholds>
std::optional<Decimal> automatic_value_with(const Grade& grade, const Assessment& assessment,
                                            EntryType entry_type, Thresholds thresholds) {
    switch (entry_type) {
        case EntryType::PARTICIPATION: {
            // A text that yields no symbol means no grade, not the worst one.
            auto symbol = participation_symbol_from_text(grade.participation_symbol);
            if (!symbol)
                return std::nullopt;
            return Decimal(participation_grade(*symbol));
        }
        case EntryType::POINTS:
            // Checked before thresholds() is called, so results without points cost no threshold
            // computation.
            if (!grade.points || !assessment.max_points)
                return std::nullopt;
            return grade_for_points(assessment, thresholds(), grade.points);
        case EntryType::NOTE:
            return std::nullopt;
    }
    return std::nullopt;
}

template <class Thresholds>
std::optional<Decimal> effective_value_with(const Grade& grade, const Assessment& assessment,
                                            EntryType entry_type, Thresholds thresholds) {
    // Excused comes first: it overrides points, symbol and a hand-entered value alike.
    if (grade.is_excused)
        return std::nullopt;
    // A hand-entered 2.0 wins here even where the points alone would give a 3.
    if (entry_type != EntryType::PARTICIPATION && grade.value)
        return grade.value;
    return automatic_value_with(grade, assessment, entry_type, thresholds);
}

}  // namespace

std::optional<Decimal> automatic_value(const Grade& grade, const Assessment& assessment,
                                       EntryType entry_type) {
    return automatic_value_with(grade, assessment, entry_type,
                                [&] { return threshold_map(assessment); });
}

std::optional<Decimal> effective_value(const Grade& grade, const Assessment& assessment,
                                       EntryType entry_type) {
    return effective_value_with(grade, assessment, entry_type,
                                [&] { return threshold_map(assessment); });
}

std::optional<Decimal> effective_value(const Grade& grade, const Assessment& assessment,
                                       EntryType entry_type,
                                       const std::array<GradeThreshold, 4>& thresholds) {
    // The explicit reference return type keeps the lambda from copying the array on each call.
    return effective_value_with(
        grade, assessment, entry_type,
        [&]() -> const std::array<GradeThreshold, 4>& { return thresholds; });
}

}  // namespace pennrix::records
