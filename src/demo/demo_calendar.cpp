/*
 * Calculates the demo data's dates purely from the values passed in; the clock is not read here. A
 * school year and its term break follow from the start year alone. schedule_assessments walks the
 * rows of assessment_plan() and uses rounded_share to place each row's assessments between the
 * year's start and the cut-off, in whole numbers throughout. The schedule is therefore ordered by
 * category and rises by date only within one row.
 */
#include "demo/demo_calendar.h"

#include <algorithm>

#include <fmt/format.h>

#include "demo/demo_content.h"

namespace pennrix::demo {

namespace {

constexpr unsigned SEPTEMBER = 9;
constexpr int FIRST_DAY_OFFSET = 4;

}  // namespace

int current_start_year(const core::Date& today) {
    return today.month >= SEPTEMBER ? today.year : today.year - 1;
}

records::SchoolYear demo_school_year(int start_year, bool active) {
    records::SchoolYear year;
    // The remainder and the padding keep two digits at a century change: 2099 gives "2099/00".
    year.name = fmt::format("{}/{:02}", start_year, (start_year + 1) % 100);
    year.starts_on = core::Date{start_year, 9, 7};
    year.ends_on = core::Date{start_year + 1, 7, 3};
    year.is_active = active;
    return year;
}

core::Date term_break(const records::SchoolYear& year) {
    return core::Date{year.starts_on.year + 1, 2, 10};
}

std::int64_t rounded_share(std::int64_t a, std::int64_t b, std::int64_t c) {
    const std::int64_t product = a * b;
    std::int64_t quotient = product / c;
    // Comparing twice the rest with c finds the half without fractions: 5/2 has quotient 2 and a
    // tie, and stays 2; 7/2 has quotient 3 and a tie, and becomes 4.
    const std::int64_t twice_rest = 2 * (product % c);
    if (twice_rest > c || (twice_rest == c && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

std::vector<ScheduledAssessment> schedule_assessments(const records::SchoolYear& year,
                                                      const core::Date& until) {
    const core::Date first_day = year.starts_on.plus_days(FIRST_DAY_OFFSET);
    core::Date last_day = std::min(until, year.ends_on).plus_days(-1);
    // With `until` at or before the first days of the year the window would be empty or negative.
    // Moving its end keeps span at 1 or more, as rounded_share needs a >= 0.
    if (last_day <= first_day)
        last_day = first_day.plus_days(1);
    const std::int64_t span = first_day.days_until(last_day);
    const core::Date second_term = term_break(year);

    std::vector<ScheduledAssessment> schedule;
    for (const auto& row : assessment_plan()) {
        // Each assessment sits in the middle of its equal part of the span: with span 100 and
        // count 2 the offsets are 100 × 1 / 4 = 25 and 100 × 3 / 4 = 75 days.
        for (int i = 0; i < row.count; ++i) {
            // span × (i + 0.5) / count = span × (2i + 1) / (2 count), in whole numbers.
            const core::Date date =
                first_day.plus_days(rounded_share(span, 2 * i + 1, 2 * row.count));
            ScheduledAssessment planned;
            planned.category = row.category;
            planned.date = date;
            planned.term = date < second_term ? records::Term::FIRST : records::Term::SECOND;
            planned.max_points = row.max_points;
            planned.title = row.entry_type == records::EntryType::PARTICIPATION
                                ? fmt::format("{} {:02}.{:02}.", row.category, date.day, date.month)
                                : fmt::format("{} {}", row.category, i + 1);
            schedule.push_back(std::move(planned));
        }
    }
    return schedule;
}

}  // namespace pennrix::demo
