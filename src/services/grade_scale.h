// Copying a grade scale template's settings into an assessment.
#pragma once

#include "records/grading.h"

namespace pennrix::services {

// Without a template nothing changes. With one: its four thresholds and point step replace the
// assessment's, and its default maximum points fill an empty maximum. Stores nothing.
records::Assessment& apply_grade_scale_template(records::Assessment& assessment,
                                                const records::GradeScaleTemplate* scale);

}  // namespace pennrix::services
