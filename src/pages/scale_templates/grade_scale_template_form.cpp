#include "pages/scale_templates/grade_scale_template_form.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/number_format.h"
#include "records/grade_scale_template_repository.h"

namespace pennrix::pages::scale_templates {

namespace {

// The order matters twice: check_descending compares neighbours in it, and the form builder pairs
// each name with a record value by index.
constexpr std::array<const char*, 4> THRESHOLDS = {"threshold_1_percent", "threshold_2_percent",
                                                   "threshold_3_percent", "threshold_4_percent"};

std::string label(std::string_view field) {
    return std::string(records::GradeScaleTemplate::info().field_label(field));
}

// Dereferences the parse result without a check, so it is meant for literals that are known to
// parse, such as "0.01".
core::Decimal decimal(const char* text) {
    return *core::Decimal::parse(text);
}

// Neighbours may be equal but must not rise. With 90, 75, 80 and 50 the pair 75 < 80 at i = 1 adds
// the form-wide error. The first loop also protects the dereferences below it, since a field that
// failed its own check may hold no decimal.
void check_descending(web::Form& form) {
    for (const char* field : THRESHOLDS) {
        if (!form.errors(field).empty())
            return;  // that field's own error says enough
    }
    for (std::size_t i = 0; i + 1 < THRESHOLDS.size(); ++i) {
        if (*form.decimal(THRESHOLDS[i]) < *form.decimal(THRESHOLDS[i + 1])) {
            form.add_error("",
                           "Der Notenschlüssel muss absteigend sein: Note 1 >= Note 2 >= "
                           "Note 3 >= Note 4.");
            return;
        }
    }
}

void check_unique_name(web::Form& form, db::Connection& db, std::int64_t own_id) {
    if (!form.errors("name").empty())
        return;
    auto scales = records::GradeScaleTemplateRepository(db).list();
    bool taken =
        std::any_of(scales.begin(), scales.end(), [&](const records::GradeScaleTemplate& other) {
            return other.id != own_id && other.name == form.text("name");
        });
    if (taken) {
        form.add_error("name",
                       fmt::format("{} mit diesem {} existiert bereits.",
                                   records::GradeScaleTemplate::info().label, label("name")));
    }
}

}  // namespace

web::Form grade_scale_template_form(const records::GradeScaleTemplate& shown) {
    web::Form form;
    form.add_text("name", label("name"), 120).initial(shown.name);
    // Must stay in step with THRESHOLDS, or a field would show the value of another grade.
    const core::Decimal* values[] = {&shown.threshold_1_percent, &shown.threshold_2_percent,
                                     &shown.threshold_3_percent, &shown.threshold_4_percent};
    for (std::size_t i = 0; i < THRESHOLDS.size(); ++i) {
        form.add_decimal(THRESHOLDS[i], label(THRESHOLDS[i]), 5, 2)
            .min(decimal("0.00"))
            .max(decimal("100.00"))
            .initial(core::format_decimal_de(*values[i]));
    }
    std::vector<web::Choice> steps;
    for (const auto& step : records::POINT_STEP_CHOICES)
        steps.push_back({std::string(step.value), std::string(step.label)});
    // A stored step that matches none of the offered choices preselects "1.00", so saving such a
    // template writes that step unless another is picked.
    const auto* step = records::find_point_step(shown.point_step);
    form.add_choice("point_step", label("point_step"), std::move(steps))
        .initial(step ? std::string(step->value) : "1.00");
    form.add_decimal("default_max_points", label("default_max_points"), 6, 2)
        .optional()
        .min(decimal("0.01"))
        .initial(shown.default_max_points ? core::format_decimal_de(*shown.default_max_points)
                                          : std::string());
    form.add_boolean("is_default", label("is_default")).initial(shown.is_default ? "1" : "");
    return form;
}

bool validate_grade_scale_template_form(web::Form& form, db::Connection& db, std::int64_t own_id) {
    form.is_valid();  // cleans every field; the checks below add to its errors
    check_unique_name(form, db, own_id);
    check_descending(form);
    return !form.has_errors();
}

void apply_grade_scale_template_form(const web::Form& form, records::GradeScaleTemplate& scale) {
    scale.name = form.text("name");
    scale.threshold_1_percent = *form.decimal("threshold_1_percent");
    scale.threshold_2_percent = *form.decimal("threshold_2_percent");
    scale.threshold_3_percent = *form.decimal("threshold_3_percent");
    scale.threshold_4_percent = *form.decimal("threshold_4_percent");
    scale.point_step = *core::Decimal::parse(form.text("point_step"));
    // Stays optional: a field left blank clears the record's default maximum.
    scale.default_max_points = form.decimal("default_max_points");
    scale.is_default = form.boolean("is_default");
}

void keep_single_default(db::Connection& db, const records::GradeScaleTemplate& saved) {
    if (!saved.is_default)
        return;
    records::GradeScaleTemplateRepository scales(db);
    for (auto other : scales.list()) {
        if (other.id != saved.id && other.is_default) {
            other.is_default = false;
            scales.save(other);
        }
    }
}

}  // namespace pennrix::pages::scale_templates
