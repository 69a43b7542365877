/*
 * Copies a template's settings into an assessment in memory and returns the same object, so calls
 * can be chained; saving is left to the caller.
 */
#include "services/grade_scale.h"

namespace pennrix::services {

records::Assessment& apply_grade_scale_template(records::Assessment& assessment,
                                                const records::GradeScaleTemplate* scale) {
    if (scale == nullptr)
        return assessment;
    assessment.threshold_1_percent = scale->threshold_1_percent;
    assessment.threshold_2_percent = scale->threshold_2_percent;
    assessment.threshold_3_percent = scale->threshold_3_percent;
    assessment.threshold_4_percent = scale->threshold_4_percent;
    assessment.point_step = scale->point_step;
    // A maximum already entered takes precedence over the template's default, whereas the
    // thresholds above are overwritten.
    if (!assessment.max_points && scale->default_max_points)
        assessment.max_points = scale->default_max_points;
    return assessment;
}

}  // namespace pennrix::services
