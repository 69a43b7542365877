// The dates of the demo data: school years and the even spread of assessments over the days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "records/choices.h"
#include "records/school_structure.h"

namespace pennrix::demo {

// Today's year from September on, else the year before.
int current_start_year(const core::Date& today);
// "Y/<last two digits of Y+1>", 7 September of Y to 3 July of Y+1; not saved.
records::SchoolYear demo_school_year(int start_year, bool active);
// 10 February of the year after the start year: the first day of the second term.
core::Date term_break(const records::SchoolYear& year);

struct ScheduledAssessment {
    std::string_view category;  // the preset's name
    std::string title;          // "Schularbeit 1", "Mitarbeit 14.10."
    core::Date date;
    records::Term term = records::Term::FIRST;
    std::optional<std::int64_t> max_points;
};

// Every assessment of one subject, in the order of the plan: spread evenly from the school year's
// start plus 4 days to the day before the earlier of `until` and the year's end.
std::vector<ScheduledAssessment> schedule_assessments(const records::SchoolYear& year,
                                                      const core::Date& until);

// a × b / c rounded to the nearest whole number, halves to the even one (c > 0, a, b >= 0).
std::int64_t rounded_share(std::int64_t a, std::int64_t b, std::int64_t c);

}  // namespace pennrix::demo
