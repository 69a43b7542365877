/*
 * Answers the class workspace's one route for both showing and posting. The query parameters are
 * resolved into a selection first, so a posted action works on the same subject that the page
 * shows. An action either returns its own response or falls through to rendering, where the
 * selection and the overrides are moved into the view.
 */
#include "pages/workspace/workspace_page.h"

#include "web/context.h"
#include "web/router.h"

namespace pennrix::pages::workspace {

web::Response school_class_detail(web::RequestContext& context) {
    auto& request = context.request();
    WorkspaceSelection selection =
        select_workspace(context.db(), context.int_param("school_class_id"), request.query);
    WorkspaceOverrides overrides;
    if (request.method == "POST" && selection.class_group) {
        std::string action = request.form.get_or("action", "save_final_grades");
        if (action == "create_assessment") {
            if (auto done = create_assessment(context, selection, overrides))
                return std::move(*done);
        } else if (action == "set_active_term") {
            return set_active_term(context, selection);
        } else if (action == "save_inline_grades") {
            if (auto done = save_inline_grades(context, selection, overrides))
                return std::move(*done);
        } else {
            // Takes a POST without an action field too, since that defaults to save_final_grades,
            // and one with an unrecognised action.
            return save_final_grades(context, selection);
        }
    }
    return render_workspace(
        context, build_workspace_view(context.db(), std::move(selection), std::move(overrides)));
}

void add_workspace_routes(web::Router& router) {
    router.add("school_class_detail", "/klassen/<int:school_class_id>/",
               web::MethodRule::GetShowsPostActs, school_class_detail);
}

}  // namespace pennrix::pages::workspace
