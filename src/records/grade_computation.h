// The grade that points earn in an assessment and the grade that a result counts with.
#pragma once

#include <array>
#include <optional>

#include "core/decimal.h"
#include "records/choices.h"
#include "records/grading.h"

namespace pennrix::records {

// The entry type of an assessment is that of its category; `category` must be the assessment's
// own (a mismatch is a programming mistake and throws std::logic_error).
EntryType entry_type(const Assessment& assessment, const GradeCategory& category);

// The least multiple of the point step that is not below max_points × percent ÷ 100; nothing when
// the assessment has no maximum points.
std::optional<core::Decimal> threshold_points(const Assessment& assessment,
                                              const core::Decimal& percent);

struct GradeThreshold {
    int grade;                            // 1 to 4
    std::optional<core::Decimal> points;  // nothing without maximum points
};

// Thresholds for grades 1, 2, 3, 4 in that order.
std::array<GradeThreshold, 4> threshold_map(const Assessment& assessment);

// Grade 1 to 5 as a whole decimal; the first threshold (1 to 4) that the points reach wins, else
// 5. Nothing when points or maximum points are missing. Points above the maximum are not capped.
std::optional<core::Decimal> grade_for_points(const Assessment& assessment,
                                              const std::optional<core::Decimal>& points);
// The same with the assessment's threshold_map computed beforehand (many results of one
// assessment); `assessment` must be the one the thresholds were computed for.
std::optional<core::Decimal> grade_for_points(const Assessment& assessment,
                                              const std::array<GradeThreshold, 4>& thresholds,
                                              const std::optional<core::Decimal>& points);

// The grade that follows from the symbol (participation) or the points (points assessments);
// nothing for note assessments.
std::optional<core::Decimal> automatic_value(const Grade& grade, const Assessment& assessment,
                                             EntryType entry_type);

// The grade that counts: nothing when excused; the symbol's value for participation (a stale
// hand-entered value is ignored); else a hand-entered value (one place, "2.0"); else the
// automatic value (no places, "2").
std::optional<core::Decimal> effective_value(const Grade& grade, const Assessment& assessment,
                                             EntryType entry_type);
// The same with the assessment's threshold_map computed beforehand.
std::optional<core::Decimal> effective_value(const Grade& grade, const Assessment& assessment,
                                             EntryType entry_type,
                                             const std::array<GradeThreshold, 4>& thresholds);

}  // namespace pennrix::records
