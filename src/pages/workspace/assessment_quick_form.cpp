#include "pages/workspace/assessment_quick_form.h"

#include "core/number_format.h"
#include "pages/assessments/assessment_fields.h"
#include "services/grade_scale.h"

namespace pennrix::pages::workspace {

std::string quick_form_prefix(const records::GradeCategory& category) {
    return "assessment_" + std::to_string(category.id);
}

namespace {

// Which key the choice starts with and what it asks for: "Vorausgewählt: Vorlage der Kategorie
// „Schularbeit Standard“ (Note 1 ab 91 %, 2 ab 80 %, 3 ab 64 %, 4 ab 50 %)."
std::string preselected_help(const records::GradeScaleTemplate& scale, bool own) {
    auto percent = [](const core::Decimal& value) {
        return core::format_decimal_de_shortest(value) + " %";
    };
    return std::string("Vorausgewählt: ") +
           (own ? "Vorlage der Kategorie „" : "Standardvorlage „") + scale.name + "“ (Note 1 ab " +
           percent(scale.threshold_1_percent) + ", 2 ab " + percent(scale.threshold_2_percent) +
           ", 3 ab " + percent(scale.threshold_3_percent) + ", 4 ab " +
           percent(scale.threshold_4_percent) + ")" +
           (own ? "." : ", weil die Kategorie keine eigene hat.");
}

const records::GradeScaleTemplate* scale_with_id(
    const std::vector<records::GradeScaleTemplate>& scales, std::int64_t id) {
    for (const auto& scale : scales) {
        if (scale.id == id)
            return &scale;
    }
    return nullptr;
}

}  // namespace

web::Form assessment_quick_form(const records::GradeCategory& category,
                                const std::vector<records::GradeScaleTemplate>& scales,
                                const std::optional<records::GradeScaleTemplate>& default_scale) {
    web::Form form(quick_form_prefix(category));
    form.add_text("title", "Titel", 120);
    form.add_date("date", "Datum").initial(core::Date::today().iso());
    if (category.entry_type != records::EntryType::POINTS)
        return form;
    auto& scale = form.add_choice("grade_scale_template", "Notenschlüssel",
                                  assessments::template_choices(scales))
                      .optional();
    if (category.grade_scale_template_id) {
        scale.initial(std::to_string(*category.grade_scale_template_id));
        if (const auto* own = scale_with_id(scales, *category.grade_scale_template_id))
            scale.help(preselected_help(*own, true));
    } else if (default_scale) {
        scale.initial(std::to_string(default_scale->id));
        scale.help(preselected_help(*default_scale, false));
    }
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
