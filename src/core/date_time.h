// Dates and UTC timestamps: stored forms, display forms and the local time stamp of file names.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pennrix::core {

// A calendar date without time zone.
struct Date {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;

    // "YYYY-MM-DD" (the stored and CSV form); no value for anything else or an impossible date.
    static std::optional<Date> parse_iso(std::string_view text);
    // "DD.MM.YYYY" or "D.M.YYYY" as typed in German forms.
    static std::optional<Date> parse_german(std::string_view text);
    // Today in the process's local time zone (Europe/Vienna, set at start).
    static Date today();

    std::string iso() const;     // "2026-06-01"
    std::string german() const;  // "01.06.2026"

    // The date `days` days later (earlier when negative).
    Date plus_days(std::int64_t days) const;
    // Days from this date to `later` (negative when `later` comes first).
    std::int64_t days_until(const Date& later) const;

    friend auto operator<=>(const Date&, const Date&) = default;
};

// A point in time, microsecond precision, always UTC.
struct Timestamp {
    std::int64_t microseconds_since_epoch = 0;

    static Timestamp now();
    // The stored form "YYYY-MM-DD HH:MM:SS" with optional ".ffffff" (also accepts a "T").
    static std::optional<Timestamp> parse_stored(std::string_view text);
    // ISO 8601 with an offset ("2026-10-06T12:05:09+00:00", "...Z", "+02:00").
    static std::optional<Timestamp> parse_iso8601(std::string_view text);

    // "YYYY-MM-DD HH:MM:SS" in UTC, plus ".ffffff" when the microseconds are not zero.
    std::string stored() const;
    // "2026-10-06T12:05:09+00:00" (to the second).
    std::string iso8601_utc() const;
    // "YYYY-MM-DD HH:MM" in UTC (text forms of the history records).
    std::string utc_minutes() const;
    // "06.10.2026 14:05" in local (Vienna) time.
    std::string local_display() const;

    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

// Local date and time to the second for file names: "2026-10-06_14-05-09".
std::string file_time_stamp();
// The same for a given moment (seconds since the epoch).
std::string file_time_stamp(std::int64_t unix_seconds);

}  // namespace pennrix::core
