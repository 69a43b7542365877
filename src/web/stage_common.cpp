#include "web/context.h"
#include "web/request_security.h"
#include "web/stages.h"

namespace pennrix::web {

Response CommonStage::handle(RequestContext& context, const Next& next) {
    const Request& request = context.request();
    if (has_ambiguous_headers(request))
        return Response::error(400);
    if (!is_host_allowed(request.host_without_port(), m_settings.allowed_hosts, m_settings.debug)) {
        return Response::error(400);
    }
    const Router& router = context.router();
    const std::string& path = request.path;
    if (!path.ends_with('/') && !router.match(path) && router.match(path + "/")) {
        std::string location = router.with_prefix(percent_encode(path + "/", true));
        if (!request.query_string.empty())
            location += "?" + request.query_string;
        return Response::redirect(location, 301);
    }
    return next(context);
}

}  // namespace pennrix::web
