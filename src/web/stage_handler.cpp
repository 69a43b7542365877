/*
 * Runs the matched route's handler and turns exceptions derived from std::exception into error
 * responses, so that the outer stages still get a response to work on. Unexpected failures are
 * logged here and flagged in the context.
 */
#include <fmt/format.h>

#include "core/errors.h"
#include "web/context.h"
#include "web/html.h"
#include "web/log.h"
#include "web/stages.h"

namespace pennrix::web {

Response failure_response(const std::exception& failure, const Request& request, bool debug) {
    if (!debug)
        return Response::error(500);
    return Response::html(
        fmt::format("<!doctype html>\n<html lang=\"de-AT\"><head><meta charset=\"utf-8\">"
                    "<title>Serverfehler (500)</title></head><body><h1>Serverfehler (500)</h1>"
                    "<p>{} {}</p><pre>{}</pre></body></html>\n",
                    html_escape(request.method), html_escape(request.full_path()),
                    html_escape(failure.what())),
        500);
}

Response HandlerStage::handle(RequestContext& context, const Next&) {
    try {
        // Relies on RoutingStage having set the route earlier; there is no null check.
        return context.route()->handler()(context);
    } catch (const core::NotFound&) {
        // Stands before the general clause, so a missing record is neither logged nor flagged as a
        // failure.
        return Response::error(404);
    } catch (const std::exception& failure) {
        logger().server_error(500, context.request().path, &failure);
        context.failure_logged = true;
        return failure_response(failure, context.request(), context.settings().debug);
    }
}

}  // namespace pennrix::web
