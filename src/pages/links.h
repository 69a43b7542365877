// Links to pages that other parts of the program add: empty while the route does not exist yet.
#pragma once

#include <string>
#include <string_view>

#include "web/url.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages {

std::string url_if_routed(const web::RequestContext& context, std::string_view name,
                          const web::UrlArgs& params = {}, const web::UrlArgs& query = {});

}  // namespace pennrix::pages
