// The grade trend of the student page: every counting result over time as chart positions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/decimal.h"

namespace pennrix::pages {

// The plot area in the chart's own coordinates; grade 1 on the top edge, grade 5 on the bottom.
inline constexpr double CHART_LEFT = 48;
inline constexpr double CHART_TOP = 24;
inline constexpr double CHART_WIDTH = 664;
inline constexpr double CHART_HEIGHT = 172;

// One listed result of the student page, as far as the trend needs it.
struct TrendEntry {
    std::string date;     // dd.mm.yyyy
    std::string subject;  // subject name
    std::string assessment;
    std::optional<core::Decimal> value;  // the effective value
};

struct ChartPoint {
    std::string x;  // one decimal place: "380.0"
    std::string y;
};

// The position of the index-th of `count` plotted values: x spread over the width (the middle
// for a single value), y from the grade (1 at the top, 5 at the bottom).
ChartPoint grade_chart_point(std::size_t index, std::size_t count, const core::Decimal& value);

struct TrendPoint {
    TrendEntry entry;
    std::string x;
    std::string y;
    std::string title;  // "01.06.2026 · Mathematik · Schularbeit 1: 2.0"
};

struct TrendTick {
    int grade;
    std::string y;
};

struct GradeTrend {
    std::vector<TrendPoint> points;
    std::string polyline;  // "48.0,24.0 712.0,196.0"
    std::vector<TrendTick> ticks;
    bool has_lines = false;  // at least two points
};

// The trend of the entries with a value, in the given order (date, subject, title).
GradeTrend build_grade_trend(const std::vector<TrendEntry>& entries);

}  // namespace pennrix::pages
