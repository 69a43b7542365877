/*
 * Turns scale templates into form choices and resolves a submitted choice back to its template.
 */
#include "pages/assessments/assessment_fields.h"

#include "pages/workspace/workspace_selection.h"

namespace pennrix::pages::assessments {

// The id as text is the choice's value; chosen_template parses it back.
std::vector<web::Choice> template_choices(const std::vector<records::GradeScaleTemplate>& scales) {
    std::vector<web::Choice> choices;
    for (const auto& scale : scales)
        choices.push_back({std::to_string(scale.id), scale.name});
    return choices;
}

// The result points into `scales`, so it is valid only as long as that vector is. An empty choice
// and an unknown id both give null.
const records::GradeScaleTemplate* chosen_template(
    const web::Form& form, const std::vector<records::GradeScaleTemplate>& scales) {
    auto id = workspace::parse_id(form.text("grade_scale_template"));
    if (!id)
        return nullptr;
    for (const auto& scale : scales) {
        if (scale.id == *id)
            return &scale;
    }
    return nullptr;
}

std::optional<core::Decimal> resolve_max_points(
    web::Form& form, const std::vector<records::GradeScaleTemplate>& scales) {
    auto entered = form.decimal("max_points");
    // Zero counts as not entered: with 0 typed and a template default of 20 the result is 20, and
    // with 15 typed it is 15.
    if (entered && !entered->is_zero())
        return entered;
    const auto* scale = chosen_template(form, scales);
    if (scale != nullptr && scale->default_max_points)
        return scale->default_max_points;
    // Callers only need to stop on an empty result, as the message is already on the field.
    form.add_error("max_points", MAX_POINTS_REQUIRED);
    return std::nullopt;
}

}  // namespace pennrix::pages::assessments
