/*
 * Checks the coordinates and texts that grade_chart_point and build_grade_trend produce for a
 * chart of grades. Coordinates are strings with one decimal place, so they are compared exactly
 * and not within a tolerance.
 */
#include "pages/students/grade_trend.h"

#include <gtest/gtest.h>

namespace pennrix::pages {
namespace {

// Dereferences the parse result unchecked, so the text must be a valid decimal number.
core::Decimal grade(const char* text) {
    return *core::Decimal::parse(text);
}

TEST(GradeTrend, PlacesValuesAcrossTheWidthWithGradeOneAtTheTop) {
    // x runs from 48 to 712 in equal steps: index 1 of 4 gives 48 + 664 / 3 = 269.3. With one
    // entry or none it is the middle, 380. y is 24 + (grade - 1) * 43, so 4.7 gives 183.1.
    const struct {
        std::size_t index, count;
        const char* value;
        std::string x, y;
    } cases[] = {
        {0, 1, "1", "380.0", "24.0"},    {0, 0, "5", "380.0", "196.0"},
        {0, 3, "2.5", "48.0", "88.5"},   {1, 3, "3.0", "380.0", "110.0"},
        {2, 3, "4", "712.0", "153.0"},   {1, 4, "1.5", "269.3", "45.5"},
        {2, 4, "4.7", "490.7", "183.1"},
    };
    for (const auto& test : cases) {
        const ChartPoint point = grade_chart_point(test.index, test.count, grade(test.value));
        EXPECT_EQ(point.x, test.x) << test.index << "/" << test.count;
        EXPECT_EQ(point.y, test.y) << test.value;
    }
}

TEST(GradeTrend, PlotsOnlyValuesAndTitlesThemWithDateSubjectAndTitle) {
    const std::vector<TrendEntry> entries = {
        {"01.10.2025", "Mathematik", "Schularbeit 1", grade("2.0")},
        {"02.10.2025", "Deutsch", "Referat", std::nullopt},  // excused: listed, not plotted
        {"03.11.2025", "Deutsch", "Test", grade("1")},
    };
    const GradeTrend trend = build_grade_trend(entries);
    ASSERT_EQ(trend.points.size(), 2u);
    EXPECT_EQ(trend.points[0].title, "01.10.2025 · Mathematik · Schularbeit 1: 2.0");
    EXPECT_EQ(trend.points[1].title, "03.11.2025 · Deutsch · Test: 1");
    // The excused entry takes up no slot: the two plotted values sit at both ends, as with a count
    // of 2.
    EXPECT_EQ(trend.polyline, "48.0,67.0 712.0,24.0");
    EXPECT_TRUE(trend.has_lines);
    ASSERT_EQ(trend.ticks.size(), 5u);
    std::vector<std::string> tick_ys;
    for (const auto& tick : trend.ticks)
        tick_ys.push_back(std::to_string(tick.grade) + "@" + tick.y);
    EXPECT_EQ(tick_ys,
              (std::vector<std::string>{"1@24.0", "2@67.0", "3@110.0", "4@153.0", "5@196.0"}));

    // One point still gives a polyline text, placed in the middle, but has_lines is false.
    const GradeTrend single = build_grade_trend({entries[2]});
    EXPECT_EQ(single.polyline, "380.0,24.0");
    EXPECT_FALSE(single.has_lines);
    EXPECT_TRUE(build_grade_trend({entries[1]}).points.empty());
}

}  // namespace
}  // namespace pennrix::pages
