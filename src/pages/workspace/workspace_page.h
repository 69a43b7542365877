// The class workspace (route "school_class_detail"): one subject of a class in one of four
// sections, with the term switch, inline creation of assessments and entry of results.
#pragma once

#include <optional>

#include "pages/workspace/workspace_view.h"
#include "web/response.h"

namespace pennrix::web {
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages::workspace {

web::Response school_class_detail(web::RequestContext& context);

// The posted actions; each gives its redirect, or none when the page is shown with what the
// overrides hold (a form with errors).
std::optional<web::Response> create_assessment(web::RequestContext& context,
                                               WorkspaceSelection& selection,
                                               WorkspaceOverrides& overrides);
web::Response set_active_term(web::RequestContext& context, WorkspaceSelection& selection);
std::optional<web::Response> save_inline_grades(web::RequestContext& context,
                                                WorkspaceSelection& selection,
                                                WorkspaceOverrides& overrides);
web::Response save_final_grades(web::RequestContext& context, WorkspaceSelection& selection);

// The page's template values.
web::Response render_workspace(web::RequestContext& context, const WorkspaceView& view);

void add_workspace_routes(web::Router& router);

}  // namespace pennrix::pages::workspace
