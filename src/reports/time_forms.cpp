/*
 * Writes points in time as text, in UTC by reworking the timestamp's stored text, or in local time
 * through the C library, which also supplies the offset.
 */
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

}  // namespace

std::string json_date_time(const core::Timestamp& time) {
    std::string text = utc_date_time(time);
    // Keeps the point and three digits without rounding: ".123999" becomes ".123", and ".000042"
    // becomes ".000".
    if (auto point = text.find('.'); point != std::string::npos)
        text.resize(point + 4);  // milliseconds, cut
    return text + "Z";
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
