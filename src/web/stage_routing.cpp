/*
 * Two neighbouring stages decide whether a request reaches its handler: one finds the route and
 * checks its method, the other checks the form token. A refusal returns at once without calling
 * next, so nothing further inside runs.
 */
#include "web/context.h"
#include "web/csrf.h"
#include "web/log.h"
#include "web/stages.h"

namespace pennrix::web {

Response RoutingStage::handle(RequestContext& context, const Next& next) {
    auto match = context.router().match(context.request().path);
    if (!match)
        return Response::error(404);
    // The path is matched before the method is looked at, so a GET on a POST-only route gives 405,
    // but on an unknown path 404. No later route with the same pattern is tried.
    if (match->route->method() == MethodRule::PostOnly && context.request().method != "POST") {
        Response response = Response::error(405);
        response.headers.set("Allow", "POST");
        return response;
    }
    context.set_route(*match->route, std::move(match->params));
    return next(context);
}

namespace {

std::string_view verdict_text(CsrfVerdict verdict) {
    switch (verdict) {
        case CsrfVerdict::ForeignOrigin:
            return "fremder Origin";
        case CsrfVerdict::BadReferer:
            return "Referer fehlt oder ist fremd";
        case CsrfVerdict::MissingCookie:
            return "Token-Cookie fehlt";
        case CsrfVerdict::BadToken:
            return "Formular-Token fehlt oder ist falsch";
        case CsrfVerdict::Accepted:
            break;
    }
    return "angenommen";
}

}  // namespace

Response FormTokenStage::handle(RequestContext& context, const Next& next) {
    auto verdict = check_csrf(context.request(), m_settings);
    if (verdict != CsrfVerdict::Accepted) {
        logger().warning("Formular-Token abgelehnt (" + std::string(verdict_text(verdict)) +
                         "): " + context.request().method + " " + context.request().path);
        context.failure_logged = true;
        return Response::error(403);
    }
    Response response = next(context);
    // Asked only after next has returned, because a secret issued while the handler builds its
    // page is not known before.
    if (const auto& secret = context.issued_csrf_secret()) {
        response.set_cookie(csrf_cookie(*secret, m_settings));
    }
    return response;
}

}  // namespace pennrix::web
