#include "core/date_time.h"

#include <ctime>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace pennrix::core {

namespace {

// 64 bits wide so that products stay 64-bit: the end of year 9999 is about 2.5e17 microseconds,
// well inside the range.
constexpr std::int64_t MICROS_PER_SECOND = 1'000'000;
constexpr std::int64_t SECONDS_PER_DAY = 86'400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last. 1970-01-01 is handled as day 306 of year 1969.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off negative years first to round down; this
    // keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * months + 2) / 5 gives the days before a month counted from March: 0, 31, 61, 92 and
    // so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil, with the same eras and years starting in March; the two must change
// together.
Date civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return Date{static_cast<int>(y), m, d};
}

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12 because it indexes the table; valid_date tests it before calling.
unsigned days_in_month(int year, unsigned month) {
    static constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : DAYS[month - 1];
}

bool valid_date(int year, unsigned month, unsigned day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}

// Reads exactly `count` digits at `pos`; gives -1 when one of them is not a digit.
int read_digits(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Reads 1 or 2 digits; advances pos.
int read_short_number(std::string_view text, std::size_t& pos) {
    // A third digit is left unread, so in "123.4.2026" the caller finds "3" where it needs the
    // point and refuses the text.
    int value = 0;
    std::size_t start = pos;
    while (pos < text.size() && pos - start < 2 && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos == start ? -1 : value;
}

std::tm local_tm(std::time_t seconds) {
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// "YYYY-MM-DD?HH:MM:SS" at the start of the text, where ? is " " or "T"; gives the seconds.
std::optional<std::int64_t> parse_date_and_time(std::string_view text) {
    // The length test comes first because the fixed positions after it are read without further
    // checks. Text after the first 19 characters is left to the caller.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = read_digits(text, 0, 4);
    const int month = read_digits(text, 5, 2);
    const int day = read_digits(text, 8, 2);
    const int hour = read_digits(text, 11, 2);
    const int minute = read_digits(text, 14, 2);
    const int second = read_digits(text, 17, 2);
    // Must come before the range check, which tests the time only against upper limits: an hour of
    // -1 would pass it.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    if (!valid_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
               SECONDS_PER_DAY +
           std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

// ".f" to ".ffffff" at the start of the text; gives the microseconds and the length read.
std::optional<std::pair<std::int64_t, std::size_t>> parse_fraction(std::string_view text) {
    // No point means no fraction, which is a valid result of length 0; a point without digits is a
    // failure.
    if (text.empty() || text[0] != '.')
        return std::pair<std::int64_t, std::size_t>{0, 0};
    std::size_t length = 1;
    std::int64_t micros = 0;
    int digits = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        // Digits after the sixth are read but cut off, not rounded: ".1234567" gives 123456 and
        // length 8.
        if (digits < 6) {
            micros = micros * 10 + (text[length] - '0');
            ++digits;
        }
        ++length;
    }
    if (length == 1)
        return std::nullopt;
    // Fills up to six places, so ".5" becomes 500000.
    for (; digits < 6; ++digits)
        micros *= 10;
    return std::pair<std::int64_t, std::size_t>{micros, length};
}

// Rounds down where plain division goes toward zero: -1 by 1000000 gives -1, not 0. Times before
// 1970 need this.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::optional<Date> Date::parse_iso(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int year = read_digits(text, 0, 4);
    const int month = read_digits(text, 5, 2);
    const int day = read_digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    if (!valid_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
        return std::nullopt;
    }
    return Date{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
}

std::optional<Date> Date::parse_german(std::string_view text) {
    std::size_t pos = 0;
    const int day = read_short_number(text, pos);
    if (day < 0 || pos >= text.size() || text[pos++] != '.')
        return std::nullopt;
    const int month = read_short_number(text, pos);
    if (month < 0 || pos >= text.size() || text[pos++] != '.')
        return std::nullopt;
    const int year = read_digits(text, pos, 4);
    // The year must end the text, so two-digit years and trailing blanks are refused.
    if (year < 0 || pos + 4 != text.size())
        return std::nullopt;
    if (!valid_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
        return std::nullopt;
    }
    return Date{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
}

Date Date::today() {
    const std::tm parts = local_tm(std::time(nullptr));
    return Date{parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                static_cast<unsigned>(parts.tm_mday)};
}

std::string Date::iso() const {
    // Compiled formats: exports write these forms hundreds of thousands of times.
    return fmt::format(FMT_COMPILE("{:04}-{:02}-{:02}"), year, month, day);
}

std::string Date::german() const {
    return fmt::format("{:02}.{:02}.{:04}", day, month, year);
}

Timestamp Timestamp::now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return Timestamp{std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count()};
}

std::optional<Timestamp> Timestamp::parse_stored(std::string_view text) {
    const auto seconds = parse_date_and_time(text);
    if (!seconds)
        return std::nullopt;
    const auto fraction = parse_fraction(text.substr(19));
    // The fraction must reach the end of the text, so a zone such as "Z" is refused here.
    if (!fraction || 19 + fraction->second != text.size())
        return std::nullopt;
    return Timestamp{*seconds * MICROS_PER_SECOND + fraction->first};
}

std::optional<Timestamp> Timestamp::parse_iso8601(std::string_view text) {
    const auto seconds = parse_date_and_time(text);
    if (!seconds || text[10] != 'T')
        return std::nullopt;
    const auto fraction = parse_fraction(text.substr(19));
    if (!fraction)
        return std::nullopt;
    // An empty zone matches neither form below, so a time without an offset gives no value.
    std::string_view zone = text.substr(19 + fraction->second);
    std::int64_t offset_seconds = 0;
    if (zone == "Z") {
        offset_seconds = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        const int hours = read_digits(zone, 1, 2);
        const int minutes = read_digits(zone, 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offset_seconds =
            (std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // Local time is UTC plus the offset, so the offset is subtracted: 14:05:09+02:00 becomes
    // 12:05:09 UTC.
    return Timestamp{(*seconds - offset_seconds) * MICROS_PER_SECOND + fraction->first};
}

namespace {

// second_of_day is 0 to 86399 and micros 0 to 999999, also before 1970: -1 microsecond is
// 1969-12-31, second 86399, micros 999999.
struct UtcParts {
    Date date;
    std::int64_t second_of_day;
    std::int64_t micros;
};

UtcParts utc_parts(std::int64_t microseconds_since_epoch) {
    const std::int64_t seconds = floor_div(microseconds_since_epoch, MICROS_PER_SECOND);
    const std::int64_t micros = microseconds_since_epoch - seconds * MICROS_PER_SECOND;
    const std::int64_t days = floor_div(seconds, SECONDS_PER_DAY);
    return UtcParts{civil_from_days(days), seconds - days * SECONDS_PER_DAY, micros};
}

}  // namespace

std::string Timestamp::stored() const {
    const UtcParts parts = utc_parts(microseconds_since_epoch);
    std::string text =
        fmt::format(FMT_COMPILE("{:04}-{:02}-{:02} {:02}:{:02}:{:02}"), parts.date.year,
                    parts.date.month, parts.date.day, parts.second_of_day / 3600,
                    parts.second_of_day / 60 % 60, parts.second_of_day % 60);
    // Six padded digits keep the place value: 500 microseconds must read ".000500", since
    // parse_fraction would take ".500" as half a second.
    if (parts.micros != 0)
        text += fmt::format(FMT_COMPILE(".{:06}"), parts.micros);
    return text;
}

// Microseconds are dropped, not rounded, so reading the text back can give a slightly earlier
// time.
std::string Timestamp::iso8601_utc() const {
    const UtcParts parts = utc_parts(microseconds_since_epoch);
    return fmt::format("{}T{:02}:{:02}:{:02}+00:00", parts.date.iso(), parts.second_of_day / 3600,
                       parts.second_of_day / 60 % 60, parts.second_of_day % 60);
}

std::string Timestamp::utc_minutes() const {
    const UtcParts parts = utc_parts(microseconds_since_epoch);
    return fmt::format("{} {:02}:{:02}", parts.date.iso(), parts.second_of_day / 3600,
                       parts.second_of_day / 60 % 60);
}

std::string Timestamp::local_display() const {
    // Rounding down keeps a moment just before 1970 in its own second instead of moving it into
    // the next one.
    const std::tm parts =
        local_tm(static_cast<std::time_t>(floor_div(microseconds_since_epoch, MICROS_PER_SECOND)));
    return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", parts.tm_mday, parts.tm_mon + 1,
                       parts.tm_year + 1900, parts.tm_hour, parts.tm_min);
}

// Going through the day number handles month ends and leap years: 2028-02-28 plus 2 is 2028-03-01.
Date Date::plus_days(std::int64_t days) const {
    return civil_from_days(days_from_civil(year, month, day) + days);
}

std::int64_t Date::days_until(const Date& later) const {
    return days_from_civil(later.year, later.month, later.day) - days_from_civil(year, month, day);
}

std::string file_time_stamp() {
    return file_time_stamp(std::time(nullptr));
}

std::string file_time_stamp(std::int64_t unix_seconds) {
    const std::tm parts = local_tm(static_cast<std::time_t>(unix_seconds));
    return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", parts.tm_year + 1900,
                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace pennrix::core
