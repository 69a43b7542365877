// The privacy screen for projecting in class: grades, standings, points, comments and notes are
// blurred on every page of the session until it is switched off again. It never changes data.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "web/context.h"
#include "web/router.h"

namespace pennrix::pages {

// Whether the session has the privacy screen on.
bool privacy_screen_on(web::RequestContext& context);
// The frame's values: `privacy_on` and `privacy_toggle_url` (which comes back to this page).
void add_privacy_screen_values(web::RequestContext& context, nlohmann::ordered_json& values);

// `privacy_toggle` ("/sichtschutz/"): "an=1" switches on, "an=0" off, nothing toggles; then back
// to the local path in "weiter" (the start page for anything else). With "js=1" the answer is
// 204, for the script that has already switched the page itself.
void add_privacy_screen_route(web::Router& router);

}  // namespace pennrix::pages
