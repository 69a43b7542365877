// The pages of the grade scale templates: list, create, edit, delete.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages::scale_templates {

web::Response grade_scale_template_list(web::RequestContext& context);
web::Response grade_scale_template_create(web::RequestContext& context);
web::Response grade_scale_template_update(web::RequestContext& context);
web::Response grade_scale_template_delete(web::RequestContext& context);

void add_grade_scale_template_routes(web::Router& router);

}  // namespace pennrix::pages::scale_templates
