#include "pages/history/grade_undo_pages.h"

#include <nlohmann/json.hpp>

#include "core/number_format.h"
#include "db/connection.h"
#include "pages/history/history_filters.h"
#include "services/history/grade_undo.h"
#include "web/context.h"
#include "web/flash.h"

namespace pennrix::pages::history {

namespace {

using nlohmann::ordered_json;

struct ResultValues {
    const std::optional<core::Decimal>& value;
    const std::optional<core::Decimal>& points;
    const std::string& symbol;
    bool is_excused;
    const std::string& comment;
};

// "Note 2,0 · Punkte 31,00 · entschuldigt · Kommentar „krank“", or "leer".
std::string describe(const ResultValues& values) {
    std::vector<std::string> parts;
    if (values.value)
        parts.push_back("Note " + core::format_decimal_de(*values.value));
    if (values.points)
        parts.push_back("Punkte " + core::format_decimal_de(*values.points));
    if (!values.symbol.empty())
        parts.push_back("Mitarbeit " + values.symbol);
    if (values.is_excused)
        parts.push_back("entschuldigt");
    if (!values.comment.empty())
        parts.push_back("Kommentar „" + values.comment + "“");
    if (parts.empty())
        return "leer";
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " · ") + part;
    return text;
}

std::string current_text(const records::Grade& grade) {
    return describe(
        {grade.value, grade.points, grade.participation_symbol, grade.is_excused, grade.comment});
}

std::string restored_text(const records::GradeAuditLog& log) {
    return describe({log.old_value, log.old_points, log.old_participation_symbol,
                     log.old_is_excused, log.old_comment});
}

std::string student_name(const records::GradeAuditEntry& entry) {
    return entry.student_last_name + ", " + entry.student_first_name;
}

// Where the undo leads back to; built from route names only, never from a posted address.
std::string back_url(web::RequestContext& context, const records::GradeAuditEntry& entry) {
    const auto& form = context.request().form;
    std::string target = form.get_or("zurueck", "");
    if (target == "notenseite")
        return context.url_for("grade_matrix", {{"assessment_id", entry.assessment_id}});
    if (target == "schueler")
        return context.url_for("student_detail", {{"student_id", entry.student_id}});
    return context.url_for("change_history", {}, read_history_filters(form).query);
}

web::Response confirm_page(web::RequestContext& context, const services::UndoPlan& plan,
                           bool whole_save) {
    const auto& first = plan.steps.front().entry;
    auto changed = ordered_json::array();
    for (const auto& step : plan.steps) {
        if (!step.changed_since)
            continue;
        changed.push_back({{"student", student_name(step.entry)},
                           {"current", current_text(step.current)},
                           {"restored", restored_text(step.entry.log)}});
    }
    auto hidden = ordered_json::array();
    for (const auto& [name, value] : context.request().form.pairs()) {
        if (name != "csrf_token" && name != "bestaetigt")
            hidden.push_back({{"name", name}, {"value", value}});
    }
    std::string title = whole_save ? "Speicherung rückgängig machen" : "Änderung rückgängig machen";
    return context.render(
        "grades/grade_undo_confirm.html",
        {{"title", title},
         {"assessment", first.assessment_title},
         {"context", first.school_year_name + " · " + first.class_name + " · " + first.subject},
         {"changed", changed},
         {"step_count", plan.steps.size()},
         {"whole_save", whole_save},
         {"hidden", hidden},
         {"back_url", back_url(context, first)},
         {"csrf_token", context.csrf_token()}});
}

web::Response undo(web::RequestContext& context, bool whole_save) {
    auto& db = context.db();
    const std::int64_t audit_id = context.int_param("audit_id");
    db::Transaction transaction(db);
    services::UndoPlan plan = whole_save ? services::plan_save_undo(db, audit_id)
                                         : services::plan_entry_undo(db, audit_id);
    bool confirmed = context.request().form.get_or("bestaetigt", "") == "ja";
    if (plan.needs_confirmation() && !confirmed)
        return confirm_page(context, plan, whole_save);
    std::size_t changed = services::apply_undo(db, plan);
    transaction.commit();
    const auto& first = plan.steps.front().entry;
    if (changed == 0) {
        context.messages().info("Nichts geändert: die Noten haben diese Werte schon.");
    } else if (whole_save) {
        context.messages().success("Speicherung von „" + first.assessment_title +
                                   "“ rückgängig gemacht: " + std::to_string(changed) +
                                   (changed == 1 ? " Note" : " Noten") + " wiederhergestellt.");
    } else {
        context.messages().success("Änderung von „" + first.assessment_title + "“ für " +
                                   student_name(first) + " rückgängig gemacht.");
    }
    return web::Response::redirect(back_url(context, first));
}

}  // namespace

web::Response grade_change_undo(web::RequestContext& context) {
    return undo(context, false);
}

web::Response grade_save_undo(web::RequestContext& context) {
    return undo(context, true);
}

}  // namespace pennrix::pages::history
