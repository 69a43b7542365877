// Handlers of the maintenance pages; thin: they call the maintenance module and turn its results
// into messages, redirects, downloads and pages.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "web/context.h"
#include "web/response.h"

namespace pennrix::pages {

web::Response backup_page(web::RequestContext& context);
web::Response backup_download(web::RequestContext& context);
web::Response backup_restore(web::RequestContext& context);
web::Response backup_import(web::RequestContext& context);
// An automatic archive of "backups/", chosen by name from the list, through the same restore.
web::Response backup_restore_auto(web::RequestContext& context);
// Enters the backup password for this run, so that archives can be written again.
web::Response backup_unlock(web::RequestContext& context);

// The second folder and the backup password, saved from the settings page.
web::Response backup_settings(web::RequestContext& context);
// The settings page's values for that form; null outside local mode and in demo mode.
nlohmann::ordered_json backup_settings_values(web::RequestContext& context);

web::Response update_check(web::RequestContext& context);
web::Response update_install(web::RequestContext& context);
web::Response update_progress_page(web::RequestContext& context);
web::Response update_progress_json(web::RequestContext& context);

}  // namespace pennrix::pages
