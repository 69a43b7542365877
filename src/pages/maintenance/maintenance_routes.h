// The maintenance pages: backups, restore and updates (local mode only).
#pragma once

#include "web/router.h"

namespace pennrix::pages {

// Adds the backup and update routes; each answers 404 outside local mode.
void add_maintenance_routes(web::Router& router);

}  // namespace pennrix::pages
