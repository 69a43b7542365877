#include "pages/maintenance/maintenance_routes.h"

#include "pages/maintenance/maintenance_pages.h"
#include "web/context.h"

namespace pennrix::pages {

namespace {

using web::MethodRule;

// These pages work on the data folder of the local program; elsewhere they do not exist.
web::RouteHandler local_only(web::Response (*handler)(web::RequestContext&)) {
    // The setting is read on each request and not at registration. The routes therefore exist by
    // name in every mode, and links to them can be built even where they answer 404.
    return [handler](web::RequestContext& context) {
        if (!context.settings().local_mode)
            return web::Response::error(404);
        return handler(context);
    };
}

}  // namespace

void add_maintenance_routes(web::Router& router) {
    router.add("backup_page", "/backup/", MethodRule::Any, local_only(backup_page));
    router.add("backup_download", "/backup/herunterladen/", MethodRule::Any,
               local_only(backup_download));
    router.add("backup_restore", "/backup/wiederherstellen/", MethodRule::PostOnly,
               local_only(backup_restore), web::DataAccess::Exclusive);
    router.add("backup_import", "/backup/datenuebernahme/", MethodRule::PostOnly,
               local_only(backup_import), web::DataAccess::Exclusive);
    // The same restore as an upload's, so it waits for every other request the same way.
    router.add("backup_restore_auto", "/backup/autosicherung/wiederherstellen/",
               MethodRule::PostOnly, local_only(backup_restore_auto), web::DataAccess::Exclusive);
    router.add("backup_unlock", "/backup/passwort/", MethodRule::PostOnly,
               local_only(backup_unlock));
    router.add("backup_settings", "/einstellungen/sicherung/", MethodRule::PostOnly,
               local_only(backup_settings));
    router.add("update_check", "/updates/pruefen/", MethodRule::PostOnly, local_only(update_check));
    router.add("update_install", "/updates/installieren/", MethodRule::PostOnly,
               local_only(update_install));
    router.add("update_progress", "/updates/fortschritt/", MethodRule::Any,
               local_only(update_progress_page));
    router.add("update_progress_json", "/updates/fortschritt.json", MethodRule::Any,
               local_only(update_progress_json));
}

}  // namespace pennrix::pages
