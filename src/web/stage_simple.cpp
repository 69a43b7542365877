// The stages that only make something available or add one header.
#include "web/context.h"
#include "web/stages.h"

namespace pennrix::web {

Response FlashStage::handle(RequestContext& context, const Next& next) {
    context.attach_messages();
    return next(context);
}

Response DemoGuardStage::handle(RequestContext& context, const Next& next) {
    if (m_guard) {
        if (auto turned_away = m_guard(context))
            return std::move(*turned_away);
    }
    return next(context);
}

Response FrameOptionsStage::handle(RequestContext& context, const Next& next) {
    Response response = next(context);
    response.headers.set("X-Frame-Options", "DENY");
    return response;
}

}  // namespace pennrix::web
