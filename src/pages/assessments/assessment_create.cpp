/*
 * Serves the page that adds an assessment to a class group. Every request builds the form from the
 * group's active categories and the scale templates. A POST fills and checks it, then saves and
 * redirects to the grade matrix; a GET, or a POST that fails the checks, falls through to
 * rendering, where the same form object carries the entries and errors.
 */
#include <nlohmann/json.hpp>

#include "pages/assessments/assessment_form.h"
#include "pages/assessments/assessment_pages.h"
#include "pages/workspace/workspace_links.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "web/context.h"
#include "web/form_view.h"

namespace pennrix::pages::assessments {

web::Response assessment_create(web::RequestContext& context) {
    auto& db = context.db();
    auto group = records::ClassGroupRepository(db).get(context.int_param("class_group_id"));
    AssessmentChoices choices;
    for (auto& category : records::GradeCategoryRepository(db).list_by_class_group(group.id)) {
        // Inactive categories are left out, and the checks later accept only a category from this
        // list.
        if (category.is_active)
            choices.categories.push_back(std::move(category));
    }
    choices.scales = records::GradeScaleTemplateRepository(db).list();
    web::Form form = assessment_form(choices, group.active_term);
    if (context.request().method == "POST") {
        form.bind(context.request());
        records::Assessment assessment;
        // Set here because validate_and_apply does not touch the group.
        assessment.class_group_id = group.id;
        // The false marks a new record, which has no recorded results to compare with the maximum.
        if (validate_and_apply(form, choices, db, assessment, false)) {
            records::AssessmentRepository(db).save(assessment);
            // Follows the save because the address needs the id of the stored record.
            return context.redirect("grade_matrix", {{"assessment_id", assessment.id}});
        }
    }
    return context.render(
        "grades/assessment_form.html",
        {{"title", "Leistung anlegen"},
         {"class_group", {{"id", group.id}, {"name", group.name}, {"subject", group.subject}}},
         {"form", web::form_view(form, context)},
         {"back_url", workspace::subject_workspace_url(context, group, {{"fach", group.id}})}});
}

}  // namespace pennrix::pages::assessments
