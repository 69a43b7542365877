/*
 * Shows the category form for a subject and, on a valid POST, stores the new category and
 * redirects to the subject's workspace. The cleaned values are applied to a record first, and its
 * name is then compared with the categories the subject already has. Invalid input and a taken
 * name both fall through to the same render as a GET, with the errors held by the form.
 */
#include <nlohmann/json.hpp>

#include "pages/assessments/assessment_pages.h"
#include "pages/assessments/category_form.h"
#include "pages/workspace/workspace_links.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "web/context.h"
#include "web/form_view.h"

namespace pennrix::pages::assessments {

web::Response category_create(web::RequestContext& context) {
    auto& db = context.db();
    auto group = records::ClassGroupRepository(db).get(context.int_param("class_group_id"));
    web::Form form = grade_category_form(records::GradeScaleTemplateRepository(db).list());
    std::string back = workspace::subject_workspace_url(context, group, {{"fach", group.id}});
    if (context.request().method == "POST") {
        form.bind(context.request());
        if (form.is_valid()) {
            records::GradeCategoryRepository categories(db);
            records::GradeCategory category;
            category.class_group_id = group.id;
            apply_grade_category_form(form, category);
            bool taken = false;
            // The comparison is exact, so names that differ only in case count as different. The
            // subject's own list is searched, so two subjects may use the same name.
            for (const auto& other : categories.list_by_class_group(group.id))
                taken = taken || other.name == category.name;
            if (!taken) {
                categories.save(category);
                return web::Response::redirect(back);
            }
            form.add_error("name", "Diese Kategorie gibt es im Fach schon.");
        }
    }
    return context.render("grades/form.html", {{"title", "Kategorie anlegen"},
                                               {"subtitle", group.name + " · " + group.subject},
                                               {"form", web::form_view(form, context)},
                                               {"back_url", back}});
}

}  // namespace pennrix::pages::assessments
