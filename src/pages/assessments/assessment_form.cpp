#include "pages/assessments/assessment_form.h"

#include "db/connection.h"

#include <algorithm>
#include <map>

#include "core/number_format.h"
#include "pages/assessments/assessment_fields.h"
#include "pages/workspace/workspace_selection.h"
#include "records/grade_repository.h"
#include "services/grade_scale.h"

namespace pennrix::pages::assessments {

namespace {

using records::EntryType;

constexpr const char* THRESHOLD_ORDER =
    "Der Notenschlüssel muss absteigend sein: Note 1 >= Note 2 >= Note 3 >= Note 4.";
// From the best grade's limit downwards. The order check and the default values below rely on this
// order.
constexpr const char* THRESHOLDS[] = {"threshold_1_percent", "threshold_2_percent",
                                      "threshold_3_percent", "threshold_4_percent"};

std::string label(std::string_view field) {
    return std::string(records::Assessment::info().field_label(field));
}

std::vector<web::Choice> category_choices(const std::vector<records::GradeCategory>& categories) {
    std::vector<web::Choice> list;
    for (const auto& category : categories)
        list.push_back({std::to_string(category.id), category.name});
    return list;
}

// The term number is the submitted value, which validate_and_apply turns back into a term.
std::vector<web::Choice> term_choices() {
    std::vector<web::Choice> list;
    for (auto term : records::TERMS)
        list.push_back(
            {std::to_string(records::term_number(term)), std::string(records::term_label(term))});
    return list;
}

std::vector<web::Choice> point_step_choices() {
    std::vector<web::Choice> list;
    for (const auto& step : records::POINT_STEP_CHOICES)
        list.push_back({std::string(step.value), std::string(step.label)});
    return list;
}

// Initial display texts by field name; fields without one start empty (or at their default).
using Initials = std::map<std::string, std::string, std::less<>>;

// Overwrites a default that was given to the field earlier: a weight field made with "1,00" shows
// "2,50" when `initials` holds that text. Without an entry the default stays.
web::Field& start(web::Field& field, const Initials& initials) {
    auto found = initials.find(field.name());
    if (found != initials.end())
        field.initial(found->second);
    return field;
}

void add_scale_field(web::Form& form, const AssessmentChoices& choices, std::string help,
                     const Initials& initials) {
    start(form.add_choice("grade_scale_template", "Notenschlüsselvorlage",
                          template_choices(choices.scales)),
          initials)
        .optional()
        .help(std::move(help));
}

void add_common_fields(web::Form& form, const AssessmentChoices& choices,
                       const Initials& initials) {
    start(form.add_choice("category", label("category"), category_choices(choices.categories)),
          initials);
    start(form.add_text("title", label("title"), 120), initials);
    start(form.add_date("date", label("date")), initials);
    start(form.add_choice("term", label("term"), term_choices()), initials);
    // The lower bound of 0.01 keeps a weight of zero out.
    start(form.add_decimal("weight", label("weight"), 5, 2).initial("1,00"), initials)
        .min(*core::Decimal::parse("0.01"));
}

void add_points_fields(web::Form& form, const Initials& initials) {
    // Optional because a chosen template can supply the maximum. Zero passes here and is treated
    // as empty by resolve_max_points.
    start(form.add_decimal("max_points", label("max_points"), 6, 2), initials)
        .optional()
        .min(core::Decimal(0));
    // "1.00" with a point is the value of a choice, not a number for display like the thresholds
    // with their commas.
    start(form.add_choice("point_step", label("point_step"), point_step_choices()).initial("1.00"),
          initials);
    // Matches THRESHOLDS by position, so both arrays must keep the same length and order.
    const char* defaults[] = {"90,00", "80,00", "65,00", "50,00"};
    for (int i = 0; i < 4; ++i) {
        start(form.add_decimal(THRESHOLDS[i], label(THRESHOLDS[i]), 5, 2).initial(defaults[i]),
              initials)
            .min(core::Decimal(0))
            .max(core::Decimal(100));
    }
}

void add_notes_field(web::Form& form, const Initials& initials) {
    start(form.add_long_text("notes", label("notes")), initials).optional();
}

bool has_field(const web::Form& form, std::string_view name) {
    return std::any_of(form.fields().begin(), form.fields().end(),
                       [name](const auto& field) { return field.name() == name; });
}

// Gives a pointer into `choices`, or null when the text is no id or the id is not among the
// offered categories.
const records::GradeCategory* chosen_category(const web::Form& form,
                                              const AssessmentChoices& choices) {
    auto id = workspace::parse_id(form.text("category"));
    for (const auto& category : choices.categories) {
        if (id && category.id == *id)
            return &category;
    }
    return nullptr;
}

// The number as the teacher typed it, without the places the field adds ("15", "15,5").
std::string as_entered(const web::Form& form, std::string_view name) {
    // Text that cannot be read as a number is returned unchanged, so the error message can still
    // quote it.
    auto typed = core::parse_decimal_input(form.display_value(name));
    return typed ? core::format_decimal_de(*typed) : form.display_value(name);
}

// Compares neighbours only, and equal values are allowed. With 90, 80, 85 and 50 the second pair
// (80 before 85) fails. A pair with a missing value is passed over.
bool thresholds_descend(const web::Form& form) {
    for (int i = 0; i + 1 < 4; ++i) {
        auto higher = form.decimal(THRESHOLDS[i]);
        auto lower = form.decimal(THRESHOLDS[i + 1]);
        if (higher && lower && *higher < *lower)
            return false;
    }
    return true;
}

std::int64_t results_above(db::Connection& db, std::int64_t assessment_id,
                           const core::Decimal& max_points) {
    std::int64_t count = 0;
    for (const auto& grade : records::GradeRepository(db).list_by_assessment(assessment_id))
        count += grade.points && *grade.points > max_points ? 1 : 0;
    return count;
}

}  // namespace

web::Form assessment_form(const AssessmentChoices& choices, records::Term active_term) {
    Initials initials = {{"term", std::to_string(records::term_number(active_term))},
                         {"date", core::Date::today().iso()}};
    web::Form form;
    add_scale_field(form, choices,
                    "Optional: überschreibt Prozentwerte, Punkteschritte und bei leerem Feld die "
                    "Standard-Maximalpunkte.",
                    initials);
    add_common_fields(form, choices, initials);
    add_points_fields(form, initials);
    add_notes_field(form, initials);
    return form;
}

std::vector<records::GradeCategory> edit_categories(
    const std::vector<records::GradeCategory>& subject_categories,
    const records::GradeCategory& current) {
    std::vector<records::GradeCategory> offered;
    for (const auto& category : subject_categories) {
        // A change of category stays within the same entry type. The current category is offered
        // even when it has become inactive, since the form could otherwise not show or keep it.
        bool fits = category.entry_type == current.entry_type && category.is_active;
        if (fits || category.id == current.id)
            offered.push_back(category);
    }
    return offered;
}

web::Form assessment_edit_form(const AssessmentChoices& choices,
                               const records::Assessment& assessment, EntryType entry_type) {
    Initials initials = {
        {"category", std::to_string(assessment.category_id)},
        {"title", assessment.title},
        {"date", assessment.date.iso()},
        {"term", std::to_string(records::term_number(assessment.term))},
        {"weight", core::format_decimal_de(assessment.weight)},
        {"notes", assessment.notes},
        {"max_points",
         assessment.max_points ? core::format_decimal_de(*assessment.max_points) : ""},
        {"threshold_1_percent", core::format_decimal_de(assessment.threshold_1_percent)},
        {"threshold_2_percent", core::format_decimal_de(assessment.threshold_2_percent)},
        {"threshold_3_percent", core::format_decimal_de(assessment.threshold_3_percent)},
        {"threshold_4_percent", core::format_decimal_de(assessment.threshold_4_percent)},
    };
    const auto* step = records::find_point_step(assessment.point_step);
    initials["point_step"] = step ? std::string(step->value) : assessment.point_step.str();
    bool points = entry_type == EntryType::POINTS;
    web::Form form;
    if (points) {
        add_scale_field(form, choices,
                        "Optional: übernimmt Prozentwerte und Punkteschritte der Vorlage.",
                        initials);
    }
    add_common_fields(form, choices, initials);
    form.field("category").help("Wechsel nur zu Kategorien mit derselben Eingabeart.");
    if (points)
        add_points_fields(form, initials);
    add_notes_field(form, initials);
    return form;
}

bool validate_and_apply(web::Form& form, const AssessmentChoices& choices, db::Connection& db,
                        records::Assessment& assessment, bool is_edit) {
    if (!form.is_valid())
        return false;
    const auto* category = chosen_category(form, choices);
    bool points = category->entry_type == EntryType::POINTS;
    bool offers_points = has_field(form, "max_points");
    std::optional<core::Decimal> max_points;
    if (points && offers_points) {
        max_points = resolve_max_points(form, choices.scales);
        if (!max_points)
            return false;
    }
    if (offers_points && !thresholds_descend(form)) {
        form.add_error("", THRESHOLD_ORDER);
        return false;
    }
    if (is_edit && max_points && form.decimal("max_points") &&
        !form.decimal("max_points")->is_zero()) {
        auto too_high = results_above(db, assessment.id, *max_points);
        if (too_high > 0) {
            form.add_error("max_points", std::to_string(too_high) +
                                             " Schüler haben bereits mehr als " +
                                             as_entered(form, "max_points") + " Punkte.");
            return false;
        }
    }

    assessment.category_id = category->id;
    assessment.title = form.text("title");
    assessment.date = *form.date("date");
    assessment.term = *records::term_from_number(std::stoll(form.text("term")));
    assessment.weight = form.decimal("weight")->quantize(records::WEIGHT_PLACES);
    assessment.notes = form.text("notes");
    if (!offers_points) {
        assessment.max_points.reset();
        return true;
    }
    assessment.max_points = max_points;
    if (max_points)
        assessment.max_points = max_points->quantize(records::POINTS_PLACES);
    assessment.point_step =
        core::Decimal::parse(form.text("point_step"))->quantize(records::POINT_STEP_PLACES);
    assessment.threshold_1_percent =
        form.decimal("threshold_1_percent")->quantize(records::PERCENT_PLACES);
    assessment.threshold_2_percent =
        form.decimal("threshold_2_percent")->quantize(records::PERCENT_PLACES);
    assessment.threshold_3_percent =
        form.decimal("threshold_3_percent")->quantize(records::PERCENT_PLACES);
    assessment.threshold_4_percent =
        form.decimal("threshold_4_percent")->quantize(records::PERCENT_PLACES);
    if (points)
        services::apply_grade_scale_template(assessment, chosen_template(form, choices.scales));
    return true;
}

}  // namespace pennrix::pages::assessments
