// The edit and delete pages of every record the teacher creates.
#pragma once

#include "web/response.h"

namespace pennrix::web {
// Declarations are enough here, since the functions below take both types by reference only.
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages::manage {

// The handlers share one signature because add_manage_routes keeps them in a table of plain
// function pointers; a handler with another signature would not fit into it.
web::Response school_year_update(web::RequestContext& context);
web::Response school_year_delete(web::RequestContext& context);
web::Response school_class_update(web::RequestContext& context);
web::Response school_class_delete(web::RequestContext& context);
web::Response subject_update(web::RequestContext& context);
web::Response subject_delete(web::RequestContext& context);
// The three category edits load and save the same record and differ in the fields they offer.
web::Response category_update(web::RequestContext& context);
web::Response category_weight_update(web::RequestContext& context);
web::Response category_scale_template_update(web::RequestContext& context);
web::Response category_delete(web::RequestContext& context);
web::Response assessment_delete(web::RequestContext& context);
web::Response student_update(web::RequestContext& context);
web::Response student_delete(web::RequestContext& context);
web::Response observation_update(web::RequestContext& context);
web::Response observation_delete(web::RequestContext& context);

// Registers the routes of these pages.
void add_manage_routes(web::Router& router);

}  // namespace pennrix::pages::manage
