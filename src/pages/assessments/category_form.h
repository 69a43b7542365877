// The form of a grading category (create page; the category edit page builds on it).
#pragma once

#include <vector>

#include "records/grading.h"
#include "web/form.h"

namespace pennrix::pages::assessments {

// Name, weight (initially 1,00), entry type, grade scale template, active (initially ticked);
// pre-filled from `category` when given.
web::Form grade_category_form(const std::vector<records::GradeScaleTemplate>& scales,
                              const records::GradeCategory* category = nullptr);

// Copies the cleaned values of a valid form: a category named "Mitarbeit" (any case, blanks
// around) is always participation, and only points categories keep a template.
void apply_grade_category_form(const web::Form& form, records::GradeCategory& category);

}  // namespace pennrix::pages::assessments
