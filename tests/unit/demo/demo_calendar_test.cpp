// The dates of the demo data: school years, the term break and the spread of the assessments.
#include "demo/demo_calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace pennrix::demo {
namespace {

// Dereferences the parse result without a check, so every literal passed in must be a valid ISO
// date.
core::Date day(const char* iso) {
    return *core::Date::parse_iso(iso);
}

TEST(DemoCalendar, TheCurrentSchoolYearBeginsInSeptember) {
    // The year switches between 31 August and 1 September. A February date belongs to the year
    // that began the autumn before, so 2027-02-10 gives 2026.
    EXPECT_EQ(current_start_year(day("2026-08-31")), 2025);
    EXPECT_EQ(current_start_year(day("2026-09-01")), 2026);
    EXPECT_EQ(current_start_year(day("2027-02-10")), 2026);

    const auto year = demo_school_year(2025, true);
    EXPECT_EQ(year.name, "2025/26");
    EXPECT_EQ(year.starts_on, day("2025-09-07"));
    EXPECT_EQ(year.ends_on, day("2026-07-03"));
    EXPECT_TRUE(year.is_active);
    // The second half of the name is the end year modulo 100 with two digits: 2099 + 1 = 2100
    // becomes "00".
    EXPECT_EQ(demo_school_year(2099, false).name, "2099/00");
    EXPECT_EQ(term_break(year), day("2026-02-10"));
}

TEST(DemoCalendar, SharesRoundHalvesToTheEvenDay) {
    // (a × b / c, expected): 0.25 -> 0, 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 0.75 -> 1
    const std::array<std::array<std::int64_t, 4>, 6> cases = {
        {{1, 1, 4, 0}, {1, 1, 2, 0}, {3, 1, 2, 2}, {5, 1, 2, 2}, {1, 3, 4, 1}, {298, 15, 16, 279}}};
    // The last case is an ordinary fraction: 298 × 15 / 16 = 279.375, which goes down to 279.
    for (const auto& [a, b, c, expected] : cases)
        EXPECT_EQ(rounded_share(a, b, c), expected) << a << "*" << b << "/" << c;
}

TEST(DemoCalendar, AWholeYearSpreadsThePlanOverBothTerms) {
    const auto year = demo_school_year(2024, false);
    const auto schedule = schedule_assessments(year, day("2025-07-03"));
    ASSERT_EQ(schedule.size(), 17u);
    // First day 11.09.2024, last day 02.07.2025: span 294 days.
    EXPECT_EQ(schedule[0].title, "Schularbeit 1");
    EXPECT_EQ(schedule[0].date, day("2024-09-11").plus_days(74));  // 294 × 1/4 = 73.5 -> 74
    EXPECT_EQ(schedule[0].max_points, 48);
    EXPECT_EQ(schedule[0].term, records::Term::FIRST);
    // 294 × 3/4 = 220.5 is a half like the 73.5 above, but its even neighbour lies below, so one
    // date moves up and the other down. Day 220 is 19 April 2025, past the term break, hence the
    // second term.
    EXPECT_EQ(schedule[1].date, day("2024-09-11").plus_days(220));  // 220.5 -> 220
    EXPECT_EQ(schedule[1].term, records::Term::SECOND);
    EXPECT_EQ(schedule[2].title, "Test 1");
    EXPECT_EQ(schedule[4].title, "Test 3");
    EXPECT_EQ(schedule[4].max_points, 24);
    // Participation carries its date in the title, homework none.
    const auto& participation = schedule[5];
    EXPECT_EQ(participation.category, "Mitarbeit");
    EXPECT_EQ(participation.title, "Mitarbeit " + participation.date.german().substr(0, 6));
    EXPECT_FALSE(participation.max_points);
    EXPECT_EQ(schedule[16].title, "Hausübung 4");
    EXPECT_FALSE(schedule[16].max_points);

    for (const auto& planned : schedule) {
        EXPECT_GE(planned.date, day("2024-09-11"));
        EXPECT_LE(planned.date, day("2025-07-02"));
        // Comparing the two conditions checks both directions: no second-term entry lies before
        // the break and no first-term entry on or after it.
        EXPECT_EQ(planned.term == records::Term::SECOND, planned.date >= day("2025-02-10"))
            << planned.title;
    }
}

TEST(DemoCalendar, EarlySeptemberPutsEverythingOnTheFirstTwoDays) {
    const auto year = demo_school_year(2026, true);
    // On all three days at most one day has passed since 11 September, so the spread must still
    // cover two days. Comparing sets requires both dates to occur and no third one.
    for (const char* today : {"2026-09-01", "2026-09-07", "2026-09-12"}) {
        std::set<std::string> dates;
        for (const auto& planned : schedule_assessments(year, day(today)))
            dates.insert(planned.date.iso());
        EXPECT_EQ(dates, (std::set<std::string>{"2026-09-11", "2026-09-12"})) << today;
    }
    // Later the spread reaches up to yesterday.
    const auto october = schedule_assessments(year, day("2026-10-20"));
    // The schedule is grouped by kind, not sorted by date, so the latest date has to be searched
    // for.
    core::Date latest = october.front().date;
    for (const auto& planned : october)
        latest = std::max(latest, planned.date);
    EXPECT_LE(latest, day("2026-10-19"));
    // The lower bound catches a spread that stops well before yesterday, which the upper bound
    // alone would accept.
    EXPECT_GE(latest, day("2026-10-15"));
}

}  // namespace
}  // namespace pennrix::demo
