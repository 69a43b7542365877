// The dashboard and the pages that set up the grade book: profile, school years, classes,
// subjects.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages::setup {

web::Response account_settings(web::RequestContext& context);
web::Response school_year_create(web::RequestContext& context);
web::Response school_class_create(web::RequestContext& context);
web::Response subject_create(web::RequestContext& context);  // 404 for an unknown class

// Registers "dashboard" and the setup pages.
void add_setup_routes(web::Router& router);

}  // namespace pennrix::pages::setup
