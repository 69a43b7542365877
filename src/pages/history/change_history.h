// The change history of the whole grade book (route "change_history"): the newest changes of
// records and results in one list.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
class Router;
}  // namespace pennrix::web

namespace pennrix::pages::history {

web::Response change_history(web::RequestContext& context);

void add_history_routes(web::Router& router);

}  // namespace pennrix::pages::history
