// The drawn result of one demo student in one assessment.
#pragma once

#include <cstdint>
#include <optional>

#include "core/decimal.h"
#include "demo/random.h"
#include "records/choices.h"
#include "records/grading.h"

namespace pennrix::demo {

// Fills the result fields of `grade` for a student of the given level: the level noise, the
// excuse draw (4 %, comment "krank", nothing else) and, for points, the points noise, in this
// order. Without maximum points a points result stays empty. Participation stores the symbol of the
// grade, points the share of the maximum rounded to half points, note the grade itself.
void draw_result(DemoRandom& random, double level, records::EntryType entry_type,
                 std::optional<std::int64_t> max_points, records::Grade& grade);

}  // namespace pennrix::demo
