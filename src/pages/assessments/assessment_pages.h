// Creating categories and assessments, editing an assessment, and the grade matrix page of one
// assessment.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages::assessments {

// Each answers 404 for a subject or assessment id that names nothing.
web::Response category_create(web::RequestContext& context);
web::Response assessment_create(web::RequestContext& context);
web::Response assessment_update(web::RequestContext& context);
web::Response grade_matrix(web::RequestContext& context);

void add_assessment_routes(web::Router& router);

}  // namespace pennrix::pages::assessments
