#include "pages/students/standing_explanation_page.h"

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "core/number_format.h"
#include "pages/students/result_text.h"
#include "pages/students/student_views.h"
#include "records/class_group_repository.h"
#include "records/grade_computation.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"
#include "services/grading/standing_explanation.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;

struct TermChoice {
    std::string_view value;
    std::string_view label;
};

constexpr TermChoice TERM_CHOICES[] = {
    {"1", "1. Halbjahr"}, {"2", "2. Halbjahr"}, {"gesamt", "Gesamt"}};

std::string_view term_value(std::optional<records::Term> term) {
    if (!term)
        return "gesamt";
    return *term == records::Term::FIRST ? "1" : "2";
}

ordered_json result_view(const services::ExplainedResult& result,
                         const records::GradeCategory& category) {
    const records::EntryType type = records::entry_type(result.assessment, category);
    const std::string shown =
        result.grade ? parent_result_text(*result.grade, result.assessment, type, result.value)
                     : "nicht eingetragen";
    return {{"title", result.assessment.title},
            {"date", result.assessment.date.german()},
            {"display", shown},
            {"value", result.value ? core::format_decimal_de_shortest(*result.value) : ""},
            {"weight", core::format_decimal_de_shortest(result.assessment.weight)},
            {"counts", result.value.has_value()},
            {"reason", result.reason}};
}

ordered_json categories_view(const services::StandingExplanation& explanation) {
    ordered_json categories = ordered_json::array();
    for (const auto& category : explanation.categories) {
        ordered_json results = ordered_json::array();
        for (const auto& result : category.results)
            results.push_back(result_view(result, category.category));
        categories.push_back(
            {{"name", category.category.name},
             {"weight", core::format_decimal_de_shortest(category.category.weight)},
             {"average", category.average ? core::format_decimal_de(*category.average) : "–"},
             {"arithmetic", category.arithmetic},
             {"results", results},
             {"has_results", !results.empty()}});
    }
    return categories;
}

web::UrlArgs explanation_query(std::string_view halbjahr, bool all_categories) {
    web::UrlArgs query = {{"halbjahr", std::string(halbjahr)}};
    if (all_categories)
        query.push_back({"kategorien", "alle"});
    return query;
}

}  // namespace

std::optional<records::Term> term_view_of(std::string_view halbjahr) {
    if (halbjahr == "1")
        return records::Term::FIRST;
    if (halbjahr == "2")
        return records::Term::SECOND;
    return std::nullopt;
}

web::Response standing_explanation(web::RequestContext& context) {
    const auto student =
        records::StudentRepository(context.db()).get(context.int_param("student_id"));
    const auto group =
        records::ClassGroupRepository(context.db()).get(context.int_param("class_group_id"));
    if (!student.school_class_id || group.school_class_id != *student.school_class_id)
        throw core::NotFound();
    const auto school_class =
        records::SchoolClassRepository(context.db()).get(*student.school_class_id);
    const std::optional<records::Term> term =
        term_view_of(context.request().query.get_or("halbjahr", ""));
    // The workspace counts inactive categories too; its link asks for the same.
    const bool all_categories = context.request().query.get_or("kategorien", "") == "alle";
    const services::StandingExplanation explanation = services::explain_standing(
        context.db(), student, group, term,
        all_categories ? services::CountedCategories::ALL : services::CountedCategories::ACTIVE);

    ordered_json terms = ordered_json::array();
    std::string_view label = "Gesamt";
    for (const auto& choice : TERM_CHOICES) {
        const bool current = choice.value == term_value(term);
        if (current)
            label = choice.label;
        terms.push_back(
            {{"label", choice.label},
             {"current", current},
             {"url", context.url_for("standing_explanation",
                                     {{"student_id", student.id}, {"class_group_id", group.id}},
                                     explanation_query(choice.value, all_categories))}});
    }
    const ordered_json categories = categories_view(explanation);
    return context.render(
        "grades/standing_explanation.html",
        {{"title", "Wie kommt die Note zustande? – " + records::text_form(student)},
         {"student", student_view(context, student)},
         {"school_class", school_class_view(context, school_class)},
         {"subject", group.subject},
         {"term_label", std::string(label)},
         {"terms", terms},
         {"categories", categories},
         {"has_categories", !categories.empty()},
         {"all_categories", all_categories},
         {"standing", explanation.standing ? core::format_decimal_de(*explanation.standing) : "–"},
         {"arithmetic", explanation.arithmetic}});
}

}  // namespace pennrix::pages
