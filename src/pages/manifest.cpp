/*
 * Describes the program to the browser as a JSON manifest, with addresses taken from the router
 * and the settings so that they follow the installation.
 */
#include "pages/manifest.h"

#include <nlohmann/json.hpp>

#include "web/context.h"

namespace pennrix::pages {

namespace {

// The file name is appended to the brand folder, and the static file address is left to the
// settings.
nlohmann::ordered_json icon(const config::Settings& settings, const char* file, const char* sizes) {
    return {{"src", settings.static_file_url(std::string("grades/brand/") + file)},
            {"sizes", sizes},
            {"type", "image/png"}};
}

}  // namespace

web::Response pwa_manifest(web::RequestContext& context) {
    const auto& settings = context.settings();
    std::string start_url = context.url_for("dashboard");
    // The ordered type keeps the keys as written here. The two icon objects in braces become a
    // JSON array.
    nlohmann::ordered_json manifest = {
        {"name", "Pennrix"},
        {"short_name", "Pennrix"},
        {"description", "Kardolin für Lehrerinnen und Lehrer"},
        {"start_url", start_url},
        {"scope", start_url},
        {"display", "standalone"},
        {"background_color", "#f7f9fc"},
        {"theme_color", "#0f2e5d"},
        {"icons",
         {icon(settings, "pennrix-icon-192.png", "192x192"),
          icon(settings, "pennrix-icon-512.png", "512x512")}},
    };
    return web::Response::json(manifest.dump(), "application/manifest+json");
}

}  // namespace pennrix::pages
