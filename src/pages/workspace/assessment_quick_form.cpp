/*
 * Builds the short form for a new assessment in one category and turns its posted values into an
 * unsaved record. The caller builds the form, binds the request to it and then passes it to
 * quick_assessment with the same category and templates. Both functions branch on the category's
 * entry type, so the points fields are read only where they were added.
 */
#include "pages/workspace/assessment_quick_form.h"

#include "pages/assessments/assessment_fields.h"
#include "services/grade_scale.h"

namespace pennrix::pages::workspace {

std::string quick_form_prefix(const records::GradeCategory& category) {
    return "assessment_" + std::to_string(category.id);
}

web::Form assessment_quick_form(const records::GradeCategory& category,
                                const std::vector<records::GradeScaleTemplate>& scales,
                                const std::optional<records::GradeScaleTemplate>& default_scale) {
    web::Form form(quick_form_prefix(category));
    form.add_text("title", "Titel", 120);
    form.add_date("date", "Datum");
    if (category.entry_type != records::EntryType::POINTS)
        return form;
    auto& scale = form.add_choice("grade_scale_template", "Notenschlüssel",
                                  assessments::template_choices(scales))
                      .optional();
    // The category's own template wins over the default; with neither, no template is preselected.
    if (category.grade_scale_template_id)
        scale.initial(std::to_string(*category.grade_scale_template_id));
    else if (default_scale)
        scale.initial(std::to_string(default_scale->id));
    form.add_decimal("max_points", "Maximale Punkte", 6, 2).optional().min(core::Decimal(0));
    return form;
}

std::optional<records::Assessment> quick_assessment(
    web::Form& form, const records::GradeCategory& category, records::Term term,
    const std::vector<records::GradeScaleTemplate>& scales) {
    // Must come first, since the values read below, such as the dereferenced date, are only there
    // in a valid form.
    if (!form.is_valid())
        return std::nullopt;
    records::Assessment assessment;
    assessment.class_group_id = category.class_group_id;
    assessment.category_id = category.id;
    assessment.title = form.text("title");
    assessment.date = *form.date("date");
    assessment.term = term;
    if (category.entry_type == records::EntryType::POINTS) {
        // Maximum points may be left empty in the form, so they are resolved from form and
        // templates together. If that yields none, no assessment is built even though the fields
        // passed validation.
        assessment.max_points = assessments::resolve_max_points(form, scales);
        if (!assessment.max_points)
            return std::nullopt;
        services::apply_grade_scale_template(assessment,
                                             assessments::chosen_template(form, scales));
    }
    return assessment;
}

}  // namespace pennrix::pages::workspace
