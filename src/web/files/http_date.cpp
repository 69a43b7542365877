/*
 * Converts between time points and HTTP date text, in UTC both ways. Writing splits the time into
 * fields and takes the English names from fixed tables. Reading tries three sscanf patterns in
 * turn and hands the first full match to to_time_point, which turns fields outside their range
 * into nullopt.
 */
#include "web/files/http_date.h"

#include <cstdio>
#include <ctime>

#include <fmt/format.h>

namespace pennrix::web {

namespace {

// The order is the index: tm_wday counts from 0 for Sunday.
constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed like tm_mon, with January as 0, for writing as well as for month_index.
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Matches the exact spelling, case included. The -1 for an unknown name is turned down by
// to_time_point, so callers need not test for it.
int month_index(const char* name) {
    for (int i = 0; i < 12; ++i) {
        if (std::string_view(name) == MONTHS[i])
            return i;
    }
    return -1;
}

std::optional<std::chrono::system_clock::time_point> to_time_point(int year, int month, int day,
                                                                   int hour, int minute,
                                                                   int second) {
    // Second 60 admits a leap second, which timegm carries over: 23:59:60 becomes 00:00:00 of the
    // next day.
    if (month < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        year < 1970 || year > 9999 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    return std::chrono::system_clock::from_time_t(::timegm(&fields));
}

}  // namespace

std::string format_http_date(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm fields{};
    ::gmtime_r(&seconds, &fields);
    return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", WEEKDAYS[fields.tm_wday],
                       fields.tm_mday, MONTHS[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour,
                       fields.tm_min, fields.tm_sec);
}

std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text) {
    if (text.size() > 64)
        return std::nullopt;
    // sscanf needs a terminating NUL, which a string_view does not promise.
    const std::string input(text);
    // Three letters and the terminator that %3[ writes after them.
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = -1;
    // %n only counts when everything before it matched, so "used" proves a full match.
    if (std::sscanf(input.c_str(), "%*3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d GMT%n", &day, month,
                    &year, &hour, &minute, &second, &used) == 6 &&
        used == static_cast<int>(input.size())) {
        return to_time_point(year, month_index(month), day, hour, minute, second);
    }
    // Reset, so that a count left by the previous pattern cannot pass for a match.
    used = -1;
    if (std::sscanf(input.c_str(), "%*[A-Za-z], %2d-%3[A-Za-z]-%2d %2d:%2d:%2d GMT%n", &day, month,
                    &year, &hour, &minute, &second, &used) == 6 &&
        used == static_cast<int>(input.size())) {
        // Two-digit years turn at 70: 94 gives 1994, 69 gives 2069, and 70 gives 1970, the
        // earliest year to_time_point takes.
        year += year < 70 ? 2000 : 1900;
        return to_time_point(year, month_index(month), day, hour, minute, second);
    }
    used = -1;
    // asctime pads a one-digit day with a blank, as in "Nov  6"; a blank in the pattern matches
    // any run of them.
    if (std::sscanf(input.c_str(), "%*3[A-Za-z] %3[A-Za-z] %2d %2d:%2d:%2d %4d%n", month, &day,
                    &hour, &minute, &second, &year, &used) == 6 &&
        used == static_cast<int>(input.size())) {
        return to_time_point(year, month_index(month), day, hour, minute, second);
    }
    return std::nullopt;
}

}  // namespace pennrix::web
