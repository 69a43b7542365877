// The quick form of one category in the workspace: a new assessment with title and date (and for
// points, template and maximum points), sent with the prefix "assessment_<category id>".
#pragma once

#include <optional>
#include <vector>

#include "records/grading.h"
#include "web/form.h"

namespace pennrix::pages::workspace {

std::string quick_form_prefix(const records::GradeCategory& category);

// The template choice starts with the category's own template, else the default template.
web::Form assessment_quick_form(const records::GradeCategory& category,
                                const std::vector<records::GradeScaleTemplate>& scales,
                                const std::optional<records::GradeScaleTemplate>& default_scale);

// Validates the bound form and builds the new assessment (not yet saved) with the default
// settings, the entered title, date and maximum points, the chosen template applied, in the given
// term. None when the form is invalid (its errors are set).
std::optional<records::Assessment> quick_assessment(
    web::Form& form, const records::GradeCategory& category, records::Term term,
    const std::vector<records::GradeScaleTemplate>& scales);

}  // namespace pennrix::pages::workspace
