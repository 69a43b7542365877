/*
 * Counts the values per whole grade in one pass while adding up the unrounded values for the mean,
 * then scales each count against the largest bucket.
 */
#include "pages/grade_entry/grade_distribution.h"

#include <algorithm>

namespace pennrix::pages::grade_entry {

GradeDistribution grade_distribution(const std::vector<core::Decimal>& values) {
    GradeDistribution distribution;
    for (int grade = 1; grade <= 5; ++grade)
        distribution.buckets[grade - 1].grade = grade;
    core::Decimal sum;
    for (const auto& value : values) {
        // 2.5 rounds to 3 and lands at index 2; the clamp keeps the index inside the array.
        auto whole = value.to_integral(core::Rounding::HalfUp).to_int64();
        whole = std::clamp<std::int64_t>(whole, 1, 5);
        ++distribution.buckets[whole - 1].count;
        sum += value;
    }
    distribution.graded_count = static_cast<int>(values.size());
    if (!values.empty())
        distribution.average = sum / core::Decimal(distribution.graded_count);
    int largest = 0;
    for (const auto& bucket : distribution.buckets)
        largest = std::max(largest, bucket.count);
    // Without values the average stays unset, and returning here avoids dividing by zero.
    if (largest == 0)
        return distribution;
    for (auto& bucket : distribution.buckets) {
        // With a largest count of 8, a count of 3 gives 37.5 and becomes 38, while 1 gives 12.5
        // and becomes 12.
        auto share = core::Decimal(bucket.count * 100) / core::Decimal(largest);
        bucket.percent = static_cast<int>(share.to_integral(core::Rounding::HalfEven).to_int64());
    }
    return distribution;
}

}  // namespace pennrix::pages::grade_entry
