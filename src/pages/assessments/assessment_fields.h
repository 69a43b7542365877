// Field pieces and rules shared by the assessment forms (quick form, create, edit).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/grading.h"
#include "web/form.h"

namespace pennrix::pages::assessments {

inline constexpr const char* MAX_POINTS_REQUIRED =
    "Maximalpunkte sind für Punkte-Leistungen erforderlich.";

// Every grade scale template as a choice, by name.
std::vector<web::Choice> template_choices(const std::vector<records::GradeScaleTemplate>& scales);

// The template a choice names, or none.
const records::GradeScaleTemplate* chosen_template(
    const web::Form& form, const std::vector<records::GradeScaleTemplate>& scales);

// The maximum points a valid form stores for a points assessment: the entered value unless it is
// empty or zero, else the chosen template's default maximum; none (with the error on max_points)
// when neither exists.
std::optional<core::Decimal> resolve_max_points(
    web::Form& form, const std::vector<records::GradeScaleTemplate>& scales);

}  // namespace pennrix::pages::assessments
