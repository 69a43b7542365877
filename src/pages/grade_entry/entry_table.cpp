#include "pages/grade_entry/entry_table.h"

#include <nlohmann/json.hpp>

#include "core/number_format.h"
#include "pages/grade_entry/grade_cell_form.h"
#include "records/grade_computation.h"
#include "web/context.h"
#include "web/templates.h"

namespace pennrix::pages::grade_entry {

namespace {

using nlohmann::ordered_json;
using records::EntryType;

std::string grade_text(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de_shortest(*value) : "";
}

// The points each of the grades 1 to 4 needs, for the script that shows grades while typing.
std::string thresholds_text(const records::Assessment& assessment) {
    std::string text;
    for (const auto& threshold : records::threshold_map(assessment)) {
        if (!threshold.points)
            return "";
        text += (text.empty() ? "" : ";") + threshold.points->str();
    }
    return text;
}

std::string percent_text(const records::Grade& grade, const records::Assessment& assessment) {
    if (!grade.points || !assessment.max_points || assessment.max_points->is_zero())
        return "";
    auto percent = (*grade.points * core::Decimal(100)) / *assessment.max_points;
    return core::format_decimal_de(percent, 0) + " %";
}

bool is_filled(const records::Grade& grade, EntryType entry_type) {
    switch (entry_type) {
        case EntryType::PARTICIPATION:
            return !grade.participation_symbol.empty() || grade.is_excused;
        case EntryType::POINTS:
            return grade.points || grade.value || grade.is_excused;
        case EntryType::NOTE:
            return grade.value || grade.is_excused;
    }
    return false;
}

}  // namespace

ordered_json entry_table_json(const web::RequestContext& context,
                              const records::Assessment& assessment, EntryType entry_type,
                              const GradeColumn& column) {
    auto rows = ordered_json::array();
    int filled_count = 0;
    bool has_conflicts = false;
    for (const auto& row : column.rows) {
        auto widgets = grade_cell_widgets(row.form, row.grade, assessment, entry_type);
        bool filled = is_filled(row.grade, entry_type);
        filled_count += filled ? 1 : 0;
        has_conflicts = has_conflicts || !row.conflict.empty();
        rows.push_back(
            {{"student_name", row.student.last_name + ", " + row.student.first_name},
             {"student_id", row.student.id},
             {"symbol", widgets.symbol},
             {"points", widgets.points},
             {"value", widgets.value},
             {"excused", widgets.excused},
             {"comment", widgets.comment},
             {"shown_state", widgets.shown_state},
             {"generated", grade_text(records::automatic_value(row.grade, assessment, entry_type))},
             {"percent",
              entry_type == EntryType::POINTS ? percent_text(row.grade, assessment) : ""},
             {"filled", filled},
             {"has_errors", row.has_errors()},
             {"conflict", row.conflict},
             {"comment_text", row.grade.comment}});
    }
    ordered_json table = {
        {"rows", rows},
        {"has_rows", !rows.empty()},
        {"has_errors", !column.all_valid},
        {"has_conflicts", has_conflicts},
        // A save that came back for some rows stored the others: say so beside them.
        {"saved_message", column.saved_count > 0 ? saved_results_message(column) : ""},
        {"row_count", column.rows.size()},
        {"filled_count", filled_count},
        {"entry_type", std::string(records::entry_type_value(entry_type))},
        {"is_points", entry_type == EntryType::POINTS},
        {"is_participation", entry_type == EntryType::PARTICIPATION},
        {"is_note", entry_type == EntryType::NOTE},
        {"max_points", assessment.max_points ? assessment.max_points->str() : ""},
        {"thresholds", entry_type == EntryType::POINTS ? thresholds_text(assessment) : ""}};
    table["table"] = context.environment().templates.render("grades/grade_entry_table.html", table);
    return table;
}

}  // namespace pennrix::pages::grade_entry
