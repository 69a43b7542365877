/*
 * Decides for each request whether demo mode turns it away. The hook from demo_mode_guard captures
 * nothing and reads settings, request and router from the context on every call. An empty result
 * lets the request go on, a response ends it there.
 */
#include "demo/demo_guard.h"

#include "core/text.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/request.h"
#include "web/router.h"

namespace pennrix::demo {

namespace {

constexpr std::string_view MULTIPART = "multipart/form-data";

bool is_upload(const web::Request& request) {
    if (request.method != "POST")
        return false;
    const auto content_type = request.headers.get("Content-Type");
    if (!content_type)
        return false;
    // Only the start is compared, because a boundary parameter follows the media type, and in
    // lower case, because media types ignore case.
    return core::starts_with(core::ascii_lower(*content_type), MULTIPART);
}

std::string blocked_path(const BlockedRoute& blocked, const web::Router& router) {
    // A registered route's own path wins over the one listed in BLOCKED_URL_NAMES.
    if (router.contains(blocked.name))
        return router.url_for(blocked.name);
    return router.with_prefix(blocked.path);
}

}  // namespace

bool is_blocked_in_demo(const web::Request& request, const web::Router& router) {
    if (is_upload(request))
        return true;
    const std::string path = router.with_prefix(request.path);
    for (const auto& blocked : BLOCKED_URL_NAMES) {
        if (path.starts_with(blocked_path(blocked, router)))
            return true;
    }
    return false;
}

web::DemoGuard demo_mode_guard() {
    return [](web::RequestContext& context) -> std::optional<web::Response> {
        if (!context.settings().demo_mode ||
            !is_blocked_in_demo(context.request(), context.router()))
            return std::nullopt;
        context.messages().info(std::string(DEMO_BLOCKED_MESSAGE));
        return context.redirect("dashboard");
    };
}

}  // namespace pennrix::demo
