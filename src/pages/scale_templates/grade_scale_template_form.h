// The form of a grade scale template: name, four thresholds, point step, default maximum, default
// mark; and the rule that keeps a single default template.
#pragma once

#include "db/connection.h"

#include "records/grading.h"
#include "web/form.h"

namespace pennrix::pages::scale_templates {

// Pre-filled from `shown` (the record's defaults for a new template).
web::Form grade_scale_template_form(const records::GradeScaleTemplate& shown);

// The fields' own rules, the unique name (compared exactly; `own_id` is the template itself) and
// the descending thresholds, examined only when all four passed their own checks.
bool validate_grade_scale_template_form(web::Form& form, db::Connection& db,
                                        std::int64_t own_id = 0);

void apply_grade_scale_template_form(const web::Form& form, records::GradeScaleTemplate& scale);

// When `saved` is the default, every other default template loses the mark (no history).
void keep_single_default(db::Connection& db, const records::GradeScaleTemplate& saved);

}  // namespace pennrix::pages::scale_templates
