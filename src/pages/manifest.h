// The web app manifest "manifest.webmanifest" that lets a browser install the program.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages {

// The manifest as "application/manifest+json"; start URL and scope are the dashboard's URL.
web::Response pwa_manifest(web::RequestContext& context);

}  // namespace pennrix::pages
