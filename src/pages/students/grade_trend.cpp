/*
 * Turns a student's results into positions for a line chart. Entries without a value are dropped,
 * the rest are spread evenly by their order, and the same grade scale places points and tick
 * lines.
 */
#include "pages/students/grade_trend.h"

#include <fmt/format.h>

#include <charconv>

namespace pennrix::pages {

namespace {

constexpr int WORST_GRADE = 5;

std::string one_place(double value) {
    return fmt::format("{:.1f}", value);
}

double grade_y(double grade) {
    // Grade 2.5 gives 24 + 1.5 / 4 * 172 = 88.5. The division is not an integer one because grade
    // is a double.
    return CHART_TOP + (grade - 1) / (WORST_GRADE - 1) * CHART_HEIGHT;
}

}  // namespace

ChartPoint grade_chart_point(std::size_t index, std::size_t count, const core::Decimal& value) {
    // The middle of three points lies at 48 + 664 * 1 / 2 = 380. A single point is handled apart,
    // since count - 1 would be a division by zero.
    const double x = count <= 1 ? CHART_LEFT + CHART_WIDTH / 2
                                : CHART_LEFT + CHART_WIDTH * static_cast<double>(index) /
                                                   static_cast<double>(count - 1);
    // Drawing needs a float; the grade itself stays exact everywhere else. from_chars reads the
    // plain notation whatever the process locale says.
    const std::string text = value.str();
    double grade = 0;
    std::from_chars(text.data(), text.data() + text.size(), grade);
    return {one_place(x), one_place(grade_y(grade))};
}

GradeTrend build_grade_trend(const std::vector<TrendEntry>& entries) {
    GradeTrend trend;
    // Pointers into entries, which must stay unchanged while they are used.
    std::vector<const TrendEntry*> plotted;
    for (const auto& entry : entries) {
        if (entry.value)
            plotted.push_back(&entry);
    }
    // The index counts plotted values only, so skipped entries leave no gap, and the days between
    // two results do not affect the spacing.
    for (std::size_t i = 0; i < plotted.size(); ++i) {
        const TrendEntry& entry = *plotted[i];
        const ChartPoint point = grade_chart_point(i, plotted.size(), *entry.value);
        std::string title = fmt::format("{} · {} · {}: {}", entry.date, entry.subject,
                                        entry.assessment, entry.value->str());
        if (!trend.polyline.empty())
            trend.polyline += ' ';
        trend.polyline += point.x + "," + point.y;
        trend.points.push_back({entry, point.x, point.y, std::move(title)});
    }
    for (int grade = 1; grade <= WORST_GRADE; ++grade)
        trend.ticks.push_back({grade, one_place(grade_y(grade))});
    trend.has_lines = trend.points.size() >= 2;
    return trend;
}

}  // namespace pennrix::pages
