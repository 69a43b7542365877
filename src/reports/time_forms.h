// How the reports and the export archive write points in time.
#pragma once

#include <string>

#include "core/date_time.h"

namespace pennrix::reports {

// UTC with milliseconds cut from the microseconds, written only when the fraction is not zero:
// "2026-10-06T10:00:00.123Z", "2026-10-06T10:00:00Z" (the JSON of the export archive).
std::string json_date_time(const core::Timestamp& time);
// The same form appended to `out`.
void append_json_date_time(std::string& out, const core::Timestamp& time);

// UTC with six fraction digits when they are not zero: "2026-10-06T10:00:00.123456+00:00".
std::string iso_utc_microseconds(const core::Timestamp& time);

// Local (Vienna) time with six fraction digits when they are not zero and the offset:
// "2026-10-06T14:05:09.123456+02:00".
std::string iso_local_microseconds(const core::Timestamp& time);

}  // namespace pennrix::reports
