// The demo-mode guard: turns away the maintenance pages and every upload of a public demo.
#pragma once

#include <array>
#include <string_view>

#include "web/stages.h"

namespace pennrix::web {
struct Request;
class Router;
}  // namespace pennrix::web

namespace pennrix::demo {

inline constexpr std::string_view DEMO_BLOCKED_MESSAGE =
    "Das geht nur in der Mac-App – die Demo zeigt Beispieldaten und wird jede Nacht "
    "zurückgesetzt.";

// A route whose path, and everything below it, the demo turns away. The path is the route's own
// (without prefix); it stands in while the route is not part of the table.
struct BlockedRoute {
    std::string_view name;
    std::string_view path;
};
inline constexpr std::array<BlockedRoute, 5> BLOCKED_URL_NAMES = {{
    {"backup_page", "/backup/"},
    {"update_check", "/updates/pruefen/"},
    {"update_install", "/updates/installieren/"},
    {"update_progress", "/updates/fortschritt/"},
    {"update_progress_json", "/updates/fortschritt.json"},
}};

// Blocked: the prefixed request path begins with the prefixed path of a blocked route (whatever
// the method), or the request is a POST of "multipart/form-data".
bool is_blocked_in_demo(const web::Request& request, const web::Router& router);

// The pipeline's demo-mode hook: in demo mode a blocked request gets the info message and a
// redirect to the dashboard; everything else passes unchanged.
web::DemoGuard demo_mode_guard();

}  // namespace pennrix::demo
