/*
 * Turns a student's hidden level into one concrete result. A single noisy level feeds all entry
 * types: participation and notes use it rounded to a whole grade, points use it unrounded. The
 * number of draws taken depends on the path, so a changed order or an extra draw shifts all that
 * is drawn afterwards.
 */
#include "demo/demo_results.h"

#include "demo/roster.h"

namespace pennrix::demo {

namespace {

constexpr double LEVEL_NOISE = 0.7;
constexpr double EXCUSE_PROBABILITY = 0.04;
constexpr double SHARE_AT_LEVEL_ONE = 1.02;
constexpr double SHARE_PER_LEVEL = 0.16;
constexpr double SHARE_NOISE = 0.04;

// Rounds in units of a half: 17.3 doubles to 34.6, becomes 35 halves and gives 17.5.
core::Decimal half_points(double points) {
    const auto halves = static_cast<std::int64_t>(round_half_even(2.0 * points));
    return (core::Decimal(halves) * *core::Decimal::parse("0.5")).quantize(records::POINTS_PLACES);
}

}  // namespace

void draw_result(DemoRandom& random, double level, records::EntryType entry_type,
                 std::optional<std::int64_t> max_points, records::Grade& grade) {
    const double noisy_level = level + random.normal(0.0, LEVEL_NOISE);
    // Limiting before rounding guarantees 1 to 5, so the symbol index below stays within 0 to 4.
    const auto whole_grade = static_cast<int>(round_half_even(limited(noisy_level, 1.0, 5.0)));
    if (random.uniform() < EXCUSE_PROBABILITY) {
        grade.is_excused = true;
        grade.comment = "krank";
        return;
    }
    switch (entry_type) {
        case records::EntryType::PARTICIPATION:
            grade.participation_symbol = std::string(
                records::PARTICIPATION_VALUES[static_cast<std::size_t>(whole_grade - 1)].symbol);
            return;
        case records::EntryType::POINTS: {
            // Without noise, level 3 gives 1.02 - 2 × 0.16 = 0.70; of 48 points that is 33.6,
            // stored as 33.5. The noise is drawn even when there is no maximum.
            const double share = SHARE_AT_LEVEL_ONE - (noisy_level - 1.0) * SHARE_PER_LEVEL +
                                 random.normal(0.0, SHARE_NOISE);
            if (max_points)
                grade.points =
                    half_points(limited(share, 0.0, 1.0) * static_cast<double>(*max_points));
            return;
        }
        case records::EntryType::NOTE:
            grade.value = core::Decimal(whole_grade).quantize(records::GRADE_VALUE_PLACES);
            return;
    }
}

}  // namespace pennrix::demo
