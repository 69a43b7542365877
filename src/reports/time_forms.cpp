#include "reports/time_forms.h"

#include <fmt/format.h>

#include <ctime>

namespace pennrix::reports {

namespace {

constexpr std::int64_t MICROS_PER_SECOND = 1'000'000;

struct Split {
    std::time_t seconds;
    std::int64_t micros;
};

Split split(const core::Timestamp& time) {
    std::int64_t micros = time.microseconds_since_epoch % MICROS_PER_SECOND;
    std::int64_t seconds = time.microseconds_since_epoch / MICROS_PER_SECOND;
    // Integer division truncates towards zero, so times before 1970 can leave a negative
    // remainder. One second is borrowed: -1 microsecond splits into second -1 and 999999
    // microseconds.
    if (micros < 0) {
        micros += MICROS_PER_SECOND;
        seconds -= 1;
    }
    return {static_cast<std::time_t>(seconds), micros};
}

std::string date_and_time(const std::tm& parts) {
    // tm_year counts from 1900 and tm_mon from 0.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", parts.tm_year + 1900,
                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::string micro_fraction(std::int64_t micros) {
    // The padding keeps leading zeros: 42 microseconds are ".000042".
    return micros == 0 ? std::string() : fmt::format(".{:06}", micros);
}

// "YYYY-MM-DDTHH:MM:SS" in UTC with ".ffffff" when the fraction is not zero, from the stored
// form, which is computed without the C library's time functions (they take a lock each call).
std::string utc_date_time(const core::Timestamp& time) {
    std::string text = time.stored();
    // Relies on the stored form having a space between date and time.
    text[text.find(' ')] = 'T';
    return text;
}

// The calendar date of a day counted from 1970-01-01 (proleptic Gregorian, in eras of 400
// years, after Howard Hinnant's days-to-civil algorithm).
core::Date civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month =
        static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

// Writes `value` as exactly `width` digits ending just before `end`.
void put_digits(char* end, unsigned value, int width) {
    for (int i = 0; i < width; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The slow general form, for years outside 0000-9999.
std::string json_date_time_of_any_year(const core::Timestamp& time) {
    std::string text = utc_date_time(time);
    if (auto point = text.find('.'); point != std::string::npos)
        text.resize(point + 4);  // milliseconds, cut
    return text + "Z";
}

}  // namespace

void append_json_date_time(std::string& out, const core::Timestamp& time) {
    // Written digit by digit: the export archive writes one for every result twice, and
    // formatting them through the general text form was a tenth of its time.
    const Split parts = split(time);
    const std::int64_t seconds = parts.seconds;
    const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const auto second_of_day = static_cast<unsigned>(seconds - days * 86400);
    const core::Date date = civil_from_days(days);
    if (date.year < 0 || date.year > 9999) {
        out += json_date_time_of_any_year(time);
        return;
    }
    char text[] = "0000-00-00T00:00:00.000Z";
    put_digits(text + 4, static_cast<unsigned>(date.year), 4);
    put_digits(text + 7, date.month, 2);
    put_digits(text + 10, date.day, 2);
    put_digits(text + 13, second_of_day / 3600, 2);
    put_digits(text + 16, second_of_day / 60 % 60, 2);
    put_digits(text + 19, second_of_day % 60, 2);
    if (parts.micros == 0) {
        out.append(text, 19);
        out += 'Z';
        return;
    }
    put_digits(text + 23, static_cast<unsigned>(parts.micros / 1000), 3);
    out.append(text, sizeof text - 1);
}

std::string json_date_time(const core::Timestamp& time) {
    std::string text;
    append_json_date_time(text, time);
    return text;
}

std::string iso_utc_microseconds(const core::Timestamp& time) {
    return utc_date_time(time) + "+00:00";
}

std::string iso_local_microseconds(const core::Timestamp& time) {
    Split parts = split(time);
    std::tm local{};
    localtime_r(&parts.seconds, &local);
    long offset_minutes = local.tm_gmtoff / 60;
    char sign = offset_minutes < 0 ? '-' : '+';
    // The sign is taken off first, so that -210 minutes give "-03:30" rather than a minus in both
    // parts.
    if (offset_minutes < 0)
        offset_minutes = -offset_minutes;
    return date_and_time(local) + micro_fraction(parts.micros) +
           fmt::format("{}{:02}:{:02}", sign, offset_minutes / 60, offset_minutes % 60);
}

}  // namespace pennrix::reports
