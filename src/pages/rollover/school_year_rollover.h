// The year-end rollover page (route "school_year_rollover"): the next school year from the latest.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages {

web::Response school_year_rollover(web::RequestContext& context);

void add_rollover_routes(web::Router& router);

}  // namespace pennrix::pages
