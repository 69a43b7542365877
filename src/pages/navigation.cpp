#include "pages/navigation.h"
#include "db/connection.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "config/version.h"
#include "maintenance/backup/auto_backup.h"
#include "maintenance/backup/backup_reminder.h"
#include "maintenance/updates/update_status.h"
#include "pages/privacy_screen.h"
#include "reports/import/data_import.h"
#include "web/context.h"

namespace pennrix::pages {

namespace {

struct NavLink {
    const char* route;
    const char* label;
};

// The frame's main links; a link appears once its route exists.
constexpr NavLink NAV_LINKS[] = {
    {"dashboard", "Übersicht"},
    {"grade_scale_template_list", "Notenschlüssel"},
    {"reports", "Berichte"},
    {"change_history", "Verlauf"},
    {"backup_page", "Sicherung & Updates"},
    {"account_settings", "Einstellungen"},
};

nlohmann::ordered_json nav_links(const web::RequestContext& context) {
    const auto& settings = context.settings();
    nlohmann::ordered_json links = nlohmann::ordered_json::array();
    for (const auto& link : NAV_LINKS) {
        // A string_view compares the characters, where two const char pointers would compare
        // addresses.
        std::string_view route = link.route;
        // The backup and update pages exist only locally, and a public demo never shows them.
        if (route == "backup_page" && (!settings.local_mode || settings.demo_mode))
            continue;
        // Asked before url_for, so that no address is requested for an unregistered route.
        if (!context.router().contains(route))
            continue;
        std::string url = context.url_for(route);
        // The address carries the router's prefix and the request path does not, so the prefix is
        // cut off first: with prefix "/app", "/app/reports/" becomes "/reports/". Only an exact
        // match is active; "/reports/fachliste.csv" marks no link.
        bool active = context.request().path == url.substr(context.router().prefix().size());
        links.push_back({{"url", url}, {"label", link.label}, {"active", active}});
    }
    return links;
}

// The quiet notice about the newest backup outside the data folder. A database that cannot be
// read right now (a restore under way) simply shows none.
void add_backup_reminder(web::RequestContext& context, nlohmann::ordered_json& values) {
    const auto state = maintenance::load_auto_backup_state(context.settings());
    std::optional<std::string> text;
    try {
        const std::int64_t changes = state.outside_at ? maintenance::result_changes_since(
                                                            context.db(), state.outside_result_mark)
                                                      : 0;
        const bool empty = !state.outside_at && reports::app_is_empty(context.db());
        text = maintenance::backup_reminder_text(state, changes, empty, std::time(nullptr));
    } catch (const db::DatabaseError&) {
        return;
    }
    if (text)
        values["backup_reminder"] = *text;
}

}  // namespace

void add_navigation_values(web::RequestContext& context, nlohmann::ordered_json& values) {
    const auto& settings = context.settings();
    values["local_mode"] = settings.local_mode;
    values["demo_mode"] = settings.demo_mode;
    if (settings.local_mode) {
        values["app_version"] = std::string(config::APP_VERSION);
        values["update_status"] = maintenance::cached_status(settings);
        bool offers_maintenance = !settings.demo_mode && context.router().contains("backup_page");
        if (offers_maintenance) {
            values["update_url"] = context.url_for("backup_page");
            add_backup_reminder(context, values);
        }
    }
    values["dashboard_url"] = context.url_for("dashboard");
    values["manifest_url"] = context.url_for("pwa_manifest");
    values["nav_links"] = nav_links(context);
    add_privacy_screen_values(context, values);
}

}  // namespace pennrix::pages
