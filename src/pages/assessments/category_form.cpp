/*
 * Builds the form of a grading category and copies its cleaned values into a record. Both
 * functions address the fields by the same string names, so a renamed field must change in both.
 * Copying needs a bound and valid form, because the weight is dereferenced without a test.
 */
#include "pages/assessments/category_form.h"

#include <algorithm>
#include <cctype>

#include "core/number_format.h"
#include "pages/assessments/assessment_fields.h"
#include "pages/workspace/workspace_selection.h"

namespace pennrix::pages::assessments {

namespace {

// The parameter is an unsigned char because std::tolower is undefined for negative values, which
// the bytes of an umlaut in UTF-8 can be as plain char.
std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

web::Form grade_category_form(const std::vector<records::GradeScaleTemplate>& scales,
                              const records::GradeCategory* category) {
    const auto& info = records::GradeCategory::info();
    std::vector<web::Choice> types;
    for (auto type : records::ENTRY_TYPES) {
        types.push_back({std::string(records::entry_type_value(type)),
                         std::string(records::entry_type_label(type))});
    }
    web::Form form;
    auto& name = form.add_text("name", std::string(info.field_label("name")), 80);
    // The minimum keeps a weight of zero out. The limit is parsed from a decimal point, while the
    // initial value is display text with a German comma.
    auto& weight = form.add_decimal("weight", std::string(info.field_label("weight")), 5, 2)
                       .min(*core::Decimal::parse("0.01"))
                       .initial("1,00");
    auto& type = form.add_choice("entry_type", std::string(info.field_label("entry_type")), types);
    auto& scale = form.add_choice("grade_scale_template",
                                  std::string(info.field_label("grade_scale_template")),
                                  template_choices(scales))
                      .optional();
    auto& active =
        form.add_boolean("is_active", std::string(info.field_label("is_active"))).initial("1");
    // The category's own values replace the initial ones set above. Without a template the choice
    // keeps no initial value, and an empty string leaves the box unticked.
    if (category != nullptr) {
        name.initial(category->name);
        weight.initial(core::format_decimal_de(category->weight));
        type.initial(std::string(records::entry_type_value(category->entry_type)));
        if (category->grade_scale_template_id)
            scale.initial(std::to_string(*category->grade_scale_template_id));
        active.initial(category->is_active ? "1" : "");
    }
    return form;
}

void apply_grade_category_form(const web::Form& form, records::GradeCategory& category) {
    category.name = form.text("name");
    category.weight = form.decimal("weight")->quantize(records::WEIGHT_PLACES);
    category.entry_type =
        records::entry_type_from_value(form.text("entry_type")).value_or(records::EntryType::NOTE);
    // This overrides the chosen type and must run before the template is dealt with. "MITARBEIT"
    // sent as a points category with template 3 becomes participation here, and the test below
    // then clears the 3.
    if (lower_ascii(category.name) == "mitarbeit")
        category.entry_type = records::EntryType::PARTICIPATION;
    category.grade_scale_template_id = workspace::parse_id(form.text("grade_scale_template"));
    if (category.entry_type != records::EntryType::POINTS)
        category.grade_scale_template_id.reset();
    category.is_active = form.boolean("is_active");
}

}  // namespace pennrix::pages::assessments
