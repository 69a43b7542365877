/*
 * Adds the security headers once the inner stages have produced their response, so early answers
 * such as redirects and error pages get them too.
 */
#include "web/context.h"
#include "web/request_security.h"
#include "web/stages.h"

namespace pennrix::web {

void apply_security_headers(Response& response, const Request& request,
                            const config::Settings& settings) {
    response.headers.set_default("X-Content-Type-Options", "nosniff");
    response.headers.set_default("Referrer-Policy", "same-origin");
    response.headers.set_default("Cross-Origin-Opener-Policy", "same-origin");
    // Browsers ignore this header over plain HTTP, so it is sent for secure requests only. A
    // setting of 3600 gives "max-age=3600"; 0 leaves the header out.
    if (settings.hsts_seconds > 0 && is_secure_request(request, settings)) {
        response.headers.set_default("Strict-Transport-Security",
                                     "max-age=" + std::to_string(settings.hsts_seconds));
    }
}

Response SecurityHeadersStage::handle(RequestContext& context, const Next& next) {
    Response response = next(context);
    apply_security_headers(response, context.request(), m_settings);
    return response;
}

}  // namespace pennrix::web
