// The posted actions of the class workspace.
#include "db/connection.h"
#include "pages/grade_entry/grade_column.h"
#include "pages/workspace/assessment_quick_form.h"
#include "pages/workspace/workspace_page.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/final_grade_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/school_year_repository.h"
#include "services/default_template.h"
#include "services/history/change_logging.h"
#include "web/context.h"
#include "web/flash.h"

namespace pennrix::pages::workspace {

namespace {

// Ends an action with a redirect, so that reloading the page does not post again. The entries in
// more go through workspace_query together with the selection.
web::Response back_to_workspace(web::RequestContext& context, const WorkspaceSelection& selection,
                                web::UrlArgs more) {
    return context.redirect("school_class_detail", {{"school_class_id", selection.school_class.id}},
                            workspace_query(selection, std::move(more)));
}

// Changes the group inside the selection as well as the stored one, so later code in the same
// request sees the new term. The selection must hold a class group.
void store_active_term(web::RequestContext& context, WorkspaceSelection& selection,
                       records::Term term) {
    selection.class_group->active_term = term;
    records::ClassGroupRepository(context.db()).save(*selection.class_group);
    context.messages().success("Aktuelles Halbjahr ist jetzt das " +
                               std::to_string(records::term_number(term)) + ". Halbjahr.");
}

}  // namespace

// Returns a redirect once the assessment is saved. No value means the request is not finished: the
// caller still has to answer it, using the changed selection and overrides.
std::optional<web::Response> create_assessment(web::RequestContext& context,
                                               WorkspaceSelection& selection,
                                               WorkspaceOverrides& overrides) {
    // Set before any early return, so the assessments section is selected on failure too.
    selection.section = SECTION_ASSESSMENTS;
    auto category_id = parse_id(context.request().form.get("category_id"));
    const records::GradeCategory* category = nullptr;
    // Only categories of the current selection are accepted; an unknown, missing or unreadable id
    // ends the action with nothing saved. The pointer refers into this vector, which must not
    // change while it is in use.
    for (const auto& each : selection.categories) {
        if (category_id && each.id == *category_id)
            category = &each;
    }
    if (category == nullptr)
        return std::nullopt;
    auto& db = context.db();
    auto scales = records::GradeScaleTemplateRepository(db).list();
    // The form is rebuilt with the category's own prefix, so binding finds the fields posted for
    // it: category 4 uses "assessment_4".
    web::Form form = assessment_quick_form(*category, scales, services::default_template(db));
    form.bind(context.request());
    auto assessment = quick_assessment(form, *category, selection.new_assessment_term, scales);
    if (!assessment) {
        // Hands the bound form on with its entered values and errors, under the category it
        // belongs to. The requested assessment is cleared because the failed entry has none yet.
        overrides.quick_form_category_id = category->id;
        overrides.quick_form = std::move(form);
        selection.requested_category_id = category->id;
        selection.requested_assessment_id.reset();
        return std::nullopt;
    }
    // Saving comes before the redirect, which needs the id of the new assessment.
    records::AssessmentRepository(db).save(*assessment);
    return back_to_workspace(context, selection,
                             {{"halbjahr", selection.term_view},
                              {"bereich", SECTION_ASSESSMENTS},
                              {"kategorie", category->id},
                              {"leistung", assessment->id}});
}

// Any posted value other than "1" or "2" changes nothing and still leads back to the workspace.
// Choosing the term that is already active neither saves nor shows a message.
web::Response set_active_term(web::RequestContext& context, WorkspaceSelection& selection) {
    std::string posted = context.request().form.get_or("active_term", "");
    if (posted == "1" || posted == "2") {
        auto term = posted == "1" ? records::Term::FIRST : records::Term::SECOND;
        if (term != selection.class_group->active_term)
            store_active_term(context, selection, term);
    }
    return back_to_workspace(context, selection,
                             {{"halbjahr", selection.term_view}, {"bereich", selection.section}});
}

std::optional<web::Response> save_inline_grades(web::RequestContext& context,
                                                WorkspaceSelection& selection,
                                                WorkspaceOverrides& overrides) {
    selection.section = SECTION_ASSESSMENTS;
    auto& db = context.db();
    auto assessment_id = parse_id(context.request().form.get("assessment_id"));
    std::optional<records::Assessment> assessment;
    if (assessment_id)
        assessment = records::AssessmentRepository(db).find(*assessment_id);
    if (!assessment || assessment->class_group_id != selection.class_group->id)
        return std::nullopt;
    auto category = records::GradeCategoryRepository(db).get(assessment->category_id);
    auto column = grade_entry::save_grade_column(db, *assessment, category.entry_type,
                                                 selection.students, context.request().form);
    if (column.all_valid) {
        context.messages().success(grade_entry::saved_results_message(column));
        return back_to_workspace(context, selection,
                                 {{"halbjahr", selection.term_view},
                                  {"bereich", SECTION_ASSESSMENTS},
                                  {"kategorie", assessment->category_id},
                                  {"leistung", assessment->id}});
    }
    selection.requested_assessment_id = assessment->id;
    selection.requested_category_id = assessment->category_id;
    overrides.failed_assessment = assessment;
    overrides.failed_column = std::move(column);
    return std::nullopt;
}

namespace {

// Keeps two cases apart that both lack a grade: an empty field, which is valid and clears the
// grade, and a refused entry, which must leave the stored grade alone.
struct PostedGrade {
    bool valid = true;
    std::optional<std::int64_t> grade;
};

// "" is no grade; a whole number from 1 to 5 is a grade; anything else is refused.
PostedGrade posted_final_grade(const std::string& text) {
    if (text.empty())
        return {};
    // The length test comes first, so "10" or "2.5" is refused although it starts with an allowed
    // digit. For "4", subtracting the character '0' gives the number 4.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5')
        return {true, text[0] - '0'};
    return {false, std::nullopt};
}

}  // namespace

web::Response save_final_grades(web::RequestContext& context, WorkspaceSelection& selection) {
    auto& db = context.db();
    const auto& form = context.request().form;
    const auto& group = *selection.class_group;
    records::FinalGradeRepository final_grades(db);
    std::string context_text = records::SchoolYearRepository(db).get(group.school_year_id).name +
                               " · " + selection.school_class.name + " · " + group.subject;
    std::vector<std::string> refused;
    int saved = 0;
    int changed = 0;
    for (const auto& student : selection.students) {
        std::string id = std::to_string(student.id);
        auto midyear = posted_final_grade(form.get_or("midyear_grade_" + id, ""));
        auto year = posted_final_grade(form.get_or("final_grade_" + id, ""));
        if (!midyear.valid || !year.valid)
            refused.push_back(student.last_name + " " + student.first_name);
        db::Transaction transaction(db);
        auto final_grade = final_grades.find_or_create(student.id, group.id).record;
        auto before = services::change_snapshot(db, final_grade, services::FINAL_GRADE_FIELDS);
        if (midyear.valid)
            final_grade.midyear_grade = midyear.grade;
        if (year.valid)
            final_grade.final_grade = year.grade;
        final_grades.save(final_grade);
        auto logged = services::log_changes(db, final_grade, before, services::FINAL_GRADE_FIELDS,
                                            "final_grade", context_text);
        transaction.commit();
        // A partly refused row is named in the error message instead.
        if (!midyear.valid || !year.valid)
            continue;
        ++saved;
        changed += logged.empty() ? 0 : 1;
    }
    context.messages().success("Abschlussnoten von " + std::to_string(saved) +
                               (saved == 1 ? " Schüler" : " Schülern") + " gespeichert, davon " +
                               std::to_string(changed) + " geändert.");
    if (!refused.empty()) {
        std::string names;
        for (const auto& name : refused)
            names += (names.empty() ? "" : ", ") + name;
        context.messages().error("Nicht gespeichert (nur 1 bis 5 oder leer): " + names + ".");
    }
    bool switch_term = context.request().form.get_or("switch_to_second_term", "") == "on";
    if (switch_term && selection.class_group->active_term == records::Term::FIRST)
        store_active_term(context, selection, records::Term::SECOND);
    return back_to_workspace(
        context, selection, {{"halbjahr", selection.term_view}, {"bereich", SECTION_FINAL_GRADES}});
}

}  // namespace pennrix::pages::workspace
