// Internal to the standings: the standing algorithm over categories in list order, shared by the
// standings and their written-out explanation so both always give the same number.
#pragma once

#include <cstdint>
#include <span>

#include "services/grading/standing.h"

namespace pennrix::services::detail {

// Whether `value` is exactly one, at any places ("1", "1.00").
inline bool is_one(const core::Decimal& value) {
    const auto units = value.small_coefficient();
    if (!units || value.exponent() > 0 || value.exponent() < -18)
        return false;
    std::int64_t one = 1;
    for (int place = value.exponent(); place < 0; ++place)
        one *= 10;
    return *units == one;
}

// The standing over the categories: `average_of(i)` gives the unrounded average of category i
// and is called once for each, in order; the standing is computed from the unrounded averages
// and rounded once at the end. Allocates nothing.
template <class AverageOf>
std::optional<core::Decimal> standing_value(std::span<const records::GradeCategory> categories,
                                            AverageOf average_of) {
    core::Decimal total;
    core::Decimal weight_total;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const records::GradeCategory& category = categories[i];
        const std::optional<core::Decimal> average = average_of(i);
        if (average) {
            // A weight of one leaves the average as it is: multiplying its 28 digits by it was
            // the larger part of a standing. The sum has other places then, the same value.
            if (is_one(category.weight))
                total += *average;
            else
                total += *average * category.weight;
            weight_total += category.weight;
        }
    }
    if (weight_total.is_zero())
        return std::nullopt;
    return quantize_grade(total / weight_total);
}

// The standing with its breakdown: each category with its rounded average.
template <class AverageOf>
Standing standing_over(std::span<const records::GradeCategory> categories, AverageOf average_of) {
    Standing result;
    result.breakdown.reserve(categories.size());
    result.standing = standing_value(categories, [&](std::size_t i) {
        std::optional<core::Decimal> average = average_of(i);
        result.breakdown.push_back({categories[i], quantize_grade(average)});
        return average;
    });
    return result;
}

}  // namespace pennrix::services::detail
