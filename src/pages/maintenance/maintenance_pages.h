// Handlers of the maintenance pages; thin: they call the maintenance module and turn its results
// into messages, redirects, downloads and pages.
#pragma once

#include "web/context.h"
#include "web/response.h"

namespace pennrix::pages {

web::Response backup_page(web::RequestContext& context);
web::Response backup_download(web::RequestContext& context);
web::Response backup_restore(web::RequestContext& context);
web::Response backup_import(web::RequestContext& context);

web::Response update_check(web::RequestContext& context);
web::Response update_install(web::RequestContext& context);
web::Response update_progress_page(web::RequestContext& context);
web::Response update_progress_json(web::RequestContext& context);

}  // namespace pennrix::pages
