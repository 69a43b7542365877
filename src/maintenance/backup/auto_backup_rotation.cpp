#include "maintenance/backup/auto_backup_rotation.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/date_time.h"

namespace pennrix::maintenance {

namespace {

constexpr std::string_view SUFFIX = ".zip";
constexpr std::string_view STAMP_PATTERN = "dddd-dd-dd_dd-dd-dd";

int number_at(std::string_view text, std::size_t position, std::size_t length) {
    int value = 0;
    for (std::size_t i = position; i < position + length; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long days_from_civil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The week (Monday to Sunday) of the archive's date: 1970-01-01 was a Thursday.
long week_of(std::string_view stamp) {
    const long days =
        days_from_civil(number_at(stamp, 0, 4), number_at(stamp, 5, 2), number_at(stamp, 8, 2));
    const long shifted = days + 3;
    return shifted >= 0 ? shifted / 7 : (shifted - 6) / 7;
}

}  // namespace

std::string auto_backup_name(std::int64_t unix_seconds) {
    return std::string(AUTO_BACKUP_PREFIX) + core::file_time_stamp(unix_seconds) +
           std::string(SUFFIX);
}

bool is_auto_backup_name(std::string_view name) {
    if (name.size() != AUTO_BACKUP_PREFIX.size() + STAMP_PATTERN.size() + SUFFIX.size() ||
        !name.starts_with(AUTO_BACKUP_PREFIX) || !name.ends_with(SUFFIX))
        return false;
    const std::string_view stamp = name.substr(AUTO_BACKUP_PREFIX.size(), STAMP_PATTERN.size());
    for (std::size_t i = 0; i < STAMP_PATTERN.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (STAMP_PATTERN[i] == 'd' ? !digit : stamp[i] != STAMP_PATTERN[i])
            return false;
    }
    return true;
}

std::vector<std::string> archives_to_remove(std::vector<std::string> names) {
    std::erase_if(names, [](const std::string& name) { return !is_auto_backup_name(name); });
    // The time stamp sorts like the time: newest first.
    std::sort(names.begin(), names.end(), std::greater<>());
    std::set<std::string> days;
    std::set<long> weeks;
    std::vector<std::string> removed;
    for (const std::string& name : names) {
        const std::string_view stamp =
            std::string_view(name).substr(AUTO_BACKUP_PREFIX.size(), STAMP_PATTERN.size());
        bool kept = false;
        const std::string day(stamp.substr(0, 10));
        if (!days.contains(day) && days.size() < static_cast<std::size_t>(KEPT_DAYS)) {
            days.insert(day);
            kept = true;
        }
        const long week = week_of(stamp);
        if (!weeks.contains(week) && weeks.size() < static_cast<std::size_t>(KEPT_WEEKS)) {
            weeks.insert(week);
            kept = true;
        }
        if (!kept)
            removed.push_back(name);
    }
    return removed;
}

}  // namespace pennrix::maintenance
