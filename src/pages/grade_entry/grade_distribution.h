// How the grades of one assessment's column are spread over 1 to 5, and their average.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/decimal.h"

namespace pennrix::pages::grade_entry {

struct GradeBucket {
    int grade = 0;  // 1 to 5
    int count = 0;
    int percent = 0;  // of the largest bucket, whole, ties to even
};

struct GradeDistribution {
    std::array<GradeBucket, 5> buckets;
    std::optional<core::Decimal> average;  // unrounded mean of the values
    int graded_count = 0;
};

// Each value falls into its whole grade (half away from zero: 2.5 counts as 3), limited to 1..5.
GradeDistribution grade_distribution(const std::vector<core::Decimal>& values);

}  // namespace pennrix::pages::grade_entry
