/*
 * Checks dates and timestamps by parsing text and printing it again in the ISO, German, stored and
 * local forms, with calendar arithmetic in between. Malformed text has to give an empty result
 * instead of a nearby valid date.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace pennrix::core {
namespace {

TEST(DateTime, DatesParseAndPrint) {
    EXPECT_EQ(Date::parse_iso("2026-06-01")->german(), "01.06.2026");
    EXPECT_EQ(Date::parse_german("1.6.2026")->iso(), "2026-06-01");
    EXPECT_EQ(Date::parse_german("29.02.2024")->iso(), "2024-02-29");
    // The ISO form needs two-digit months and days. The German form takes one digit for these but
    // insists on a four-digit year.
    for (const char* bad :
         {"", "2026-6-01", "2026-13-01", "2025-02-29", "2026-06-01 ", "x026-06-01", "2026-04-31"}) {
        EXPECT_FALSE(Date::parse_iso(bad).has_value()) << bad;
    }
    for (const char* bad : {"", "32.01.2026", "29.02.2025", "1.6.26", "1..2026", "01.06.2026x"}) {
        EXPECT_FALSE(Date::parse_german(bad).has_value()) << bad;
    }
    EXPECT_LT(*Date::parse_iso("2025-12-31"), *Date::parse_iso("2026-01-01"));
}

TEST(DateTime, DayArithmeticCrossesMonthsYearsAndLeapDays) {
    const Date start = *Date::parse_iso("2024-02-27");
    EXPECT_EQ(start.plus_days(2).iso(), "2024-02-29");
    EXPECT_EQ(start.plus_days(3).iso(), "2024-03-01");
    // 27 February is day 58 of the year (31 + 27), so going back 58 days lands on the last day of
    // the year before.
    EXPECT_EQ(start.plus_days(-58).iso(), "2023-12-31");
    // The span contains 29 February 2024, hence 366. An earlier target, as in the next check,
    // gives a negative count.
    EXPECT_EQ(start.days_until(*Date::parse_iso("2025-02-27")), 366);
    EXPECT_EQ(Date::parse_iso("2026-07-03")->days_until(*Date::parse_iso("2025-09-07")), -299);
}

TEST(DateTime, StoredTimestampsKeepMicrosecondsOnlyWhenPresent) {
    struct Case {
        const char* stored;
        const char* printed;
    };
    for (const Case& c : {Case{"2026-10-06 12:05:09", "2026-10-06 12:05:09"},
                          Case{"2026-10-06 12:05:09.000120", "2026-10-06 12:05:09.000120"},
                          Case{"2026-10-06T12:05:09.5", "2026-10-06 12:05:09.500000"},
                          Case{"1969-12-31 23:59:59.250000", "1969-12-31 23:59:59.250000"}}) {
        auto parsed = Timestamp::parse_stored(c.stored);
        ASSERT_TRUE(parsed) << c.stored;
        EXPECT_EQ(parsed->stored(), c.printed);
    }
    for (const char* bad : {"", "2026-10-06", "2026-10-06 24:00:00", "2026-10-06 12:05:09.",
                            "2026-10-06 12:05:09+00:00"}) {
        EXPECT_FALSE(Timestamp::parse_stored(bad).has_value()) << bad;
    }
}

TEST(DateTime, Iso8601OffsetsAreTurnedIntoUtc) {
    auto parsed = Timestamp::parse_iso8601("2026-10-06T14:05:09+02:00");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->iso8601_utc(), "2026-10-06T12:05:09+00:00");
    EXPECT_EQ(Timestamp::parse_iso8601("2026-10-06T12:05:09Z"), parsed);
    EXPECT_EQ(parsed->utc_minutes(), "2026-10-06 12:05");
    // Here the "T" is required, although parse_stored accepts a blank or a "T".
    EXPECT_FALSE(Timestamp::parse_iso8601("2026-10-06 12:05:09+00:00"));
    EXPECT_FALSE(Timestamp::parse_iso8601("gestern"));
}

TEST(DateTime, LocalFormsUseViennaTime) {
    // The zone is process-wide state and tzset makes the C library take it over. Vienna is two
    // hours ahead of UTC in summer and one in winter, so 23:30 on 31 December becomes 00:30 in the
    // next year.
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    auto summer = Timestamp::parse_stored("2026-07-01 10:00:00");
    EXPECT_EQ(summer->local_display(), "01.07.2026 12:00");
    auto winter = Timestamp::parse_stored("2026-12-31 23:30:00");
    EXPECT_EQ(winter->local_display(), "01.01.2027 00:30");
    // The stamp depends on the current time, so just its shape is checked.
    EXPECT_TRUE(
        std::regex_match(file_time_stamp(), std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")));
}

}  // namespace
}  // namespace pennrix::core
