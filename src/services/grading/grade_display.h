// The short text of one result in lists of grades ("18.00 / 1", "+~", "-").
#pragma once

#include <string>

#include "records/choices.h"
#include "records/grading.h"

namespace pennrix::services {

// `grade` may be null (no result). Numbers in plain notation with a decimal point and the places
// they carry: points "18.00", a grade set by hand "2.0", a computed grade "1". `entry_type` is
// the assessment's (that of its category).
std::string grade_display(const records::Grade* grade, const records::Assessment& assessment,
                          records::EntryType entry_type);

}  // namespace pennrix::services
