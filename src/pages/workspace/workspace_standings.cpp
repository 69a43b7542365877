// The standings of the workspace as template values: the subject matrix and the final grades.
#include <nlohmann/json.hpp>

#include <algorithm>

#include <fmt/format.h>

#include "core/number_format.h"
#include "pages/links.h"
#include "pages/workspace/workspace_standings.h"
#include "services/grading/conference.h"
#include "web/context.h"
#include "web/html.h"

namespace pennrix::pages::workspace {

namespace {

using nlohmann::ordered_json;

// A missing average becomes empty text, which keeps it apart from an average of zero.
std::string average_text(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de(*value) : "";
}

std::string grade_number(const std::optional<std::int64_t>& grade) {
    return grade ? std::to_string(*grade) : "";
}

// The standing with its band; the band's name is written out for the two risk bands, so that the
// colour never carries the meaning alone.
ordered_json standing_json(const std::optional<core::Decimal>& standing) {
    if (!standing)
        return nullptr;
    std::string band(services::conference_band(standing));
    return {{"text", core::format_decimal_de(*standing)},
            {"band", band},
            {"band_label", std::string(services::band_label(band))}};
}

// The whole grade a standing suggests: half away from zero (3,50 gives 4), within 1 to 5.
std::optional<int> proposed_grade(const std::optional<core::Decimal>& standing) {
    if (!standing)
        return std::nullopt;
    auto whole = standing->to_integral(core::Rounding::HalfUp).to_int64();
    return static_cast<int>(std::clamp<std::int64_t>(whole, 1, 5));
}

std::string final_grade_select(const std::string& name, const std::optional<std::int64_t>& grade,
                               const std::string& label, std::optional<int> proposal) {
    std::string html = fmt::format(
        "<select name=\"{0}\" id=\"id_{0}\" aria-label=\"{1}\" class=\"final-grade-choice\"{2}>"
        "<option value=\"\">–</option>",
        name, web::html_escape(label),
        proposal ? fmt::format(" data-proposal=\"{}\"", *proposal) : "");
    for (int value = 1; value <= 5; ++value) {
        html += fmt::format("<option value=\"{0}\"{1}>{0}</option>", value,
                            grade && *grade == value ? " selected" : "");
    }
    html += "</select>";
    if (proposal)
        html += fmt::format(" <span class=\"proposal\">Vorschlag {}</span>", *proposal);
    return html;
}

// Gives null for a student without a stored record. The pointer leads into the view's map, so it
// is valid only as long as the view is.
const records::FinalGrade* final_grade_of(const WorkspaceView& view, std::int64_t student_id) {
    auto found = view.final_grades.find(student_id);
    return found == view.final_grades.end() ? nullptr : &found->second;
}

}  // namespace

ordered_json matrix_rows_json(const WorkspaceView& view, const web::RequestContext& context) {
    auto rows = ordered_json::array();
    for (const auto& student : view.selection.students) {
        const auto& standing = view.standings.at(student.id);
        auto averages = ordered_json::array();
        for (const auto& entry : standing.category_averages)
            averages.push_back({{"average", average_text(entry.average)}});
        const auto* final_grade = final_grade_of(view, student.id);
        ordered_json midyear = standing_json(standing.midyear.standing);
        ordered_json overall = standing_json(standing.overall.standing);
        if (view.selection.class_group) {
            // The explanation counts every category, as this matrix does.
            const web::UrlArgs explained = {{"student_id", student.id},
                                            {"class_group_id", view.selection.class_group->id}};
            if (!midyear.is_null())
                midyear["url"] = context.url_for("standing_explanation", explained,
                                                 {{"halbjahr", "1"}, {"kategorien", "alle"}});
            if (!overall.is_null())
                overall["url"] = context.url_for("standing_explanation", explained,
                                                 {{"halbjahr", "gesamt"}, {"kategorien", "alle"}});
        }
        rows.push_back(
            {{"student_name", student.last_name + ", " + student.first_name},
             {"student_url",
              url_if_routed(context, "student_detail", {{"student_id", student.id}})},
             {"category_averages", averages},
             {"midyear_standing", midyear},
             {"standing", overall},
             {"midyear_grade", final_grade ? grade_number(final_grade->midyear_grade) : ""},
             {"final_grade", final_grade ? grade_number(final_grade->final_grade) : ""}});
    }
    return rows;
}

// Needs no standings, only the selection's categories, so render_workspace can call it in every
// section once a subject is selected.
ordered_json matrix_categories_json(const WorkspaceView& view) {
    auto list = ordered_json::array();
    for (const auto& category : view.selection.categories) {
        list.push_back(
            {{"name", category.name}, {"weight", core::format_decimal_de(category.weight)}});
    }
    return list;
}

ordered_json student_rows_json(const WorkspaceView& view) {
    auto rows = ordered_json::array();
    for (const auto& student : view.selection.students) {
        const auto& standing = view.standings.at(student.id);
        const auto* final_grade = final_grade_of(view, student.id);
        std::string id = std::to_string(student.id);
        std::string name = student.last_name + ", " + student.first_name;
        rows.push_back(
            {{"student_name", name},
             {"midyear_standing", standing_json(standing.midyear.standing)},
             {"standing", standing_json(standing.overall.standing)},
             {"midyear_select",
              final_grade_select(
                  "midyear_grade_" + id, final_grade ? final_grade->midyear_grade : std::nullopt,
                  "Schulnachricht " + name, proposed_grade(standing.midyear.standing))},
             {"final_select",
              final_grade_select(
                  "final_grade_" + id, final_grade ? final_grade->final_grade : std::nullopt,
                  "Jahresnote " + name, proposed_grade(standing.overall.standing))}});
    }
    return rows;
}

}  // namespace pennrix::pages::workspace
