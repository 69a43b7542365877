// Editing an assessment: every changed field goes to the change history, and so does every
// grade that the new settings shift.
#include <nlohmann/json.hpp>

#include "db/connection.h"
#include "pages/assessments/assessment_form.h"
#include "pages/assessments/assessment_pages.h"
#include "pages/links.h"
#include "pages/workspace/workspace_links.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/school_year_repository.h"
#include "services/history/change_logging.h"
#include "services/history/grade_audit.h"
#include "services/history/history_rows.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/form_view.h"

namespace pennrix::pages::assessments {

namespace {

// The list starts as an explicit array, so an assessment without history yields an empty JSON
// array and not null.
nlohmann::ordered_json history_json(const std::vector<services::HistoryRow>& rows) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& row : rows) {
        list.push_back({{"changed_at", row.changed_at.local_display()},
                        {"label", row.label},
                        {"old", row.old_value},
                        {"new", row.new_value}});
    }
    return list;
}

// The term is a parameter of its own because the two callers differ: the redirect after saving
// passes the edited term, the back link passes the term from before the edit.
std::string workspace_url(const web::RequestContext& context, const records::ClassGroup& group,
                          const records::Assessment& assessment, records::Term term) {
    return workspace::subject_workspace_url(context, group,
                                            {{"fach", group.id},
                                             {"halbjahr", records::term_number(term)},
                                             {"bereich", "leistungen"},
                                             {"kategorie", assessment.category_id},
                                             {"leistung", assessment.id}});
}

}  // namespace

web::Response assessment_update(web::RequestContext& context) {
    auto& db = context.db();
    records::AssessmentRepository assessments(db);
    auto assessment = assessments.get(context.int_param("assessment_id"));
    auto group = records::ClassGroupRepository(db).get(assessment.class_group_id);
    records::GradeCategoryRepository category_repository(db);
    auto category = category_repository.get(assessment.category_id);
    auto year = records::SchoolYearRepository(db).get(group.school_year_id);
    std::string context_label = year.name + " · " + group.name + " · " + group.subject;

    // The offered categories share the entry type of the current one, so the edit cannot move
    // existing results to a category that reads them differently.
    AssessmentChoices choices{
        edit_categories(category_repository.list_by_class_group(group.id), category),
        records::GradeScaleTemplateRepository(db).list()};
    web::Form form = assessment_edit_form(choices, assessment, category.entry_type);
    const records::Term term_before = assessment.term;

    if (context.request().method == "POST") {
        form.bind(context.request());
        // Read inside the edit's transaction, so that a result saved meanwhile by another
        // request is not taken for an effect of this edit.
        db::Transaction transaction(db);
        // Snapshot and effective grades must be taken before the save: the logging calls further
        // down compare the edited assessment with them, and afterwards the old state could no
        // longer be read from the database.
        auto snapshot =
            services::change_snapshot(db, assessment, services::ASSESSMENT_HISTORY_FIELDS);
        auto effective_before = services::effective_grades(db, assessment);
        // The form's values go into a copy, while `assessment` keeps the loaded state for the
        // title and the back link when the page is shown again.
        records::Assessment edited = assessment;
        if (validate_and_apply(form, choices, db, edited, true)) {
            // Saving comes first, then the field changes are logged, then the shifted grades. The
            // commit follows last, so that the edit and its history entries are stored together.
            assessments.save(edited);
            services::log_changes(db, edited, snapshot, services::ASSESSMENT_HISTORY_FIELDS,
                                  "assessment", context_label);
            auto effects = services::log_grade_effects(db, edited, effective_before, context_label);
            transaction.commit();
            // Moving an assessment from the first to the second term takes it out of the view the
            // user came from. The message therefore names the new term, and the redirect below
            // opens the workspace in that term.
            if (edited.term != term_before) {
                context.messages().success("„" + edited.title + "“ ist jetzt im " +
                                           std::string(records::term_label(edited.term)) + ".");
            } else {
                context.messages().success("Leistung gespeichert.");
            }
            // An edit that shifts no grade leaves the list empty and gets only the success
            // message; with three shifted grades the second message counts 3.
            if (!effects.empty()) {
                context.messages().info("Dadurch haben sich " + std::to_string(effects.size()) +
                                        " Noten geändert – siehe Änderungsverlauf der Leistung.");
            }
            return web::Response::redirect(workspace_url(context, group, edited, edited.term));
        }
    }
    // Reached by a GET and by a POST that failed validation. In the second case the transaction
    // has already ended without a commit, and the bound form carries the errors into the page.
    auto history = services::assessment_history(db, assessment);
    return context.render("grades/form.html",
                          {{"title", "Leistung bearbeiten: " + assessment.title},
                           {"subtitle", context_label},
                           {"form", web::form_view(form, context)},
                           {"back_url", workspace_url(context, group, assessment, term_before)},
                           {"history", history_json(history)},
                           {"has_history", !history.empty()},
                           {"delete_url", url_if_routed(context, "assessment_delete",
                                                        {{"assessment_id", assessment.id}})}});
}

}  // namespace pennrix::pages::assessments
