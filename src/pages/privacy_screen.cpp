#include "pages/privacy_screen.h"

#include <nlohmann/json.hpp>

#include "web/session.h"

namespace pennrix::pages {

namespace {

constexpr std::string_view SESSION_KEY = "privacy_screen";

// Only a path of this program: no other host ("//…"), no scheme, no control characters.
bool is_local_path(const std::string& target, const std::string& prefix) {
    if (target.empty() || target[0] != '/' || target.starts_with("//"))
        return false;
    for (unsigned char c : target) {
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    }
    return prefix.empty() || target == prefix || target.starts_with(prefix + "/");
}

web::Response privacy_toggle(web::RequestContext& context) {
    const auto& query = context.request().query;
    const std::string wanted = query.get_or("an", "");
    bool on = !privacy_screen_on(context);
    if (wanted == "1")
        on = true;
    else if (wanted == "0")
        on = false;
    context.session().set(SESSION_KEY, on);
    if (query.get_or("js", "") == "1") {
        web::Response response;
        response.status = 204;
        return response;
    }
    const std::string back = query.get_or("weiter", "");
    if (is_local_path(back, context.router().prefix()))
        return web::Response::redirect(back);
    return context.redirect("dashboard");
}

}  // namespace

bool privacy_screen_on(web::RequestContext& context) {
    if (!context.has_session())
        return false;
    const nlohmann::json* value = context.session().find(SESSION_KEY);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

void add_privacy_screen_values(web::RequestContext& context, nlohmann::ordered_json& values) {
    const bool on = privacy_screen_on(context);
    values["privacy_on"] = on;
    if (context.router().contains("privacy_toggle")) {
        const std::string here = context.router().prefix() + context.request().full_path();
        values["privacy_toggle_url"] = context.url_for(
            "privacy_toggle", {}, {{"an", std::string(on ? "0" : "1")}, {"weiter", here}});
    }
}

void add_privacy_screen_route(web::Router& router) {
    router.add("privacy_toggle", "/sichtschutz/", web::MethodRule::Any, privacy_toggle);
}

}  // namespace pennrix::pages
