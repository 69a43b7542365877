/*
 * Suggests the names and dates of the next school year by string and calendar arithmetic alone.
 * Class names and year names share one increment that works on the digits as text, so a long
 * number cannot overflow. Input that does not fit comes back unchanged for classes and dates, but
 * as an empty string for year names.
 */
#include "services/rollover/names.h"

#include <chrono>
#include <cstddef>

#include <fmt/format.h>

namespace pennrix::services {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number written in `digits`, plus one, without leading zeros; any length.
std::string plus_one(std::string_view digits) {
    std::string number(digits);
    // Signed, so that the carry loop can run past the first digit to -1.
    int position = static_cast<int>(number.size()) - 1;
    while (position >= 0 && number[static_cast<std::size_t>(position)] == '9') {
        number[static_cast<std::size_t>(position)] = '0';
        --position;
    }
    // Every digit was a nine, so the carry needs a new place: "99" has become "00" and now turns
    // into "100".
    if (position < 0) {
        number.insert(number.begin(), '1');
    } else {
        ++number[static_cast<std::size_t>(position)];
    }
    auto first = number.find_first_not_of('0');
    return first == std::string::npos ? "0" : number.substr(first);
}

std::optional<core::Date> one_year_later(const core::Date& date) {
    std::chrono::year_month_day later{std::chrono::year(date.year + 1),
                                      std::chrono::month(date.month), std::chrono::day(date.day)};
    // Only 29 February can fail here for a valid date: 2028-02-29 would become 2029-02-29.
    if (!later.ok())
        return std::nullopt;
    return core::Date{date.year + 1, date.month, date.day};
}

}  // namespace

std::string increment_class_name(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && is_digit(name[digits]))
        ++digits;
    if (digits == 0)
        return std::string(name);
    return plus_one(name.substr(0, digits)) + std::string(name.substr(digits));
}

std::string increment_school_year_name(std::string_view name) {
    if (name.size() != 7 || name[4] != '/')
        return {};
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        if (!is_digit(name[i]))
            return {};
    }
    int second = (name[5] - '0') * 10 + (name[6] - '0');
    // The remainder keeps two digits at the turn of a century: 99 + 1 = 100 gives "00".
    return plus_one(name.substr(0, 4)) + "/" + fmt::format("{:02d}", (second + 1) % 100);
}

std::pair<core::Date, core::Date> next_year_dates(const core::Date& starts_on,
                                                  const core::Date& ends_on) {
    auto start = one_year_later(starts_on);
    auto end = one_year_later(ends_on);
    if (!start || !end)
        return {starts_on, ends_on};
    return {*start, *end};
}

}  // namespace pennrix::services
