/*
 * Serves the update requests: a check and an install that answer with a redirect, a progress page,
 * and the JSON whose URL that page receives. The check goes through check_now, while the install
 * and the progress page fall back on the cached status. The page and the JSON both read the record
 * from maintenance::progress, so they describe the same run.
 */
#include <nlohmann/json.hpp>

#include "config/version.h"
#include "maintenance/updates/self_update.h"
#include "maintenance/updates/update_check.h"
#include "maintenance/updates/update_status.h"
#include "pages/maintenance/maintenance_pages.h"
#include "web/flash.h"

namespace pennrix::pages {

using nlohmann::ordered_json;

web::Response update_check(web::RequestContext& context) {
    // The presence of the "error" key decides, not its value, and it is tested first: a status
    // that carries it is reported as a failed check even if it also has "available".
    const ordered_json status = maintenance::check_now(context.settings());
    if (status.contains("error")) {
        context.messages().error(
            "Update-Prüfung nicht möglich (vermutlich offline). Die App funktioniert normal "
            "weiter.");
    } else if (status.value("available", false)) {
        context.messages().success("Version " + status.value("latest_version", "") +
                                   " ist verfügbar – Download unten.");
    } else {
        context.messages().success("Pennrix ist auf dem neuesten Stand.");
    }
    return context.redirect("backup_page");
}

web::Response update_install(web::RequestContext& context) {
    const ordered_json status = maintenance::cached_status(context.settings());
    const maintenance::UpdateTarget target{context.settings()};
    // The same status is judged here and handed to the start below, so the version found
    // installable is the one that gets installed.
    const auto possible = maintenance::availability(target, status);
    if (!possible.possible) {
        context.messages().error("Update nicht installiert: " + possible.reason);
        return context.redirect("backup_page");
    }
    // A second click while an update runs starts nothing and shows the running one.
    maintenance::start_in_background(target, status);
    return context.redirect("update_progress");
}

web::Response update_progress_page(web::RequestContext& context) {
    const ordered_json record = maintenance::progress();
    // A missing "version" and an empty one both end in the cached latest version. The record has
    // to be a JSON object, even an empty one, because value() throws on null.
    std::string version = record.value("version", "");
    if (version.empty())
        version = maintenance::cached_status(context.settings()).value("latest_version", "");
    return context.render("grades/update_running.html",
                          {{"title", "Update läuft"},
                           {"version", version},
                           {"hide_update_banner", true},
                           {"progress_json_url", context.url_for("update_progress_json")},
                           {"backup_url", context.url_for("backup_page")}});
}

web::Response update_progress_json(web::RequestContext&) {
    ordered_json record = maintenance::progress();
    // The version of the program that answers, beside the "version" the record may hold for the
    // update.
    record["current_version"] = std::string(config::APP_VERSION);
    web::Response response = web::Response::json(record.dump());
    // Keeps the browser from answering a repeated request out of its cache with old progress.
    response.headers.set("Cache-Control", "no-store");
    return response;
}

}  // namespace pennrix::pages
