// What the year-end rollover suggests: the next year's name and dates, the classes' next names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/date_time.h"

namespace pennrix::services {

// Leading digits as a number plus one, the rest unchanged ("2A_1" → "3A_1", "05C" → "6C");
// a name without leading digits comes back unchanged.
std::string increment_class_name(std::string_view name);

// "2025/26" → "2026/27", "2098/99" → "2099/00"; empty for any other form of name.
std::string increment_school_year_name(std::string_view name);

// Both dates a year later, keeping day and month; when either does not exist in its next year
// (29 February), both dates unchanged.
std::pair<core::Date, core::Date> next_year_dates(const core::Date& starts_on,
                                                  const core::Date& ends_on);

}  // namespace pennrix::services
