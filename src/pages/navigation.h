// The navigation values every page receives: modes, version, update status and the main links.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages {

// Adds local_mode, demo_mode, in local mode app_version and update_status (read anew from the
// update cache), the manifest URL and the links of the page frame.
void add_navigation_values(web::RequestContext& context, nlohmann::ordered_json& values);

}  // namespace pennrix::pages
