// The start page (route "dashboard"); its school-year overview joins with the setup pages.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages {

web::Response dashboard(web::RequestContext& context);

}  // namespace pennrix::pages
