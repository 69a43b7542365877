#include "web/application.h"

#include <fmt/format.h>

#include "db/data_gate.h"
#include "web/log.h"

namespace pennrix::web {

namespace {

void log_outcome(const Request& request, int status) {
    if (status >= 500)
        logger().server_error(status, request.path);
    else if (status >= 400)
        logger().warning(fmt::format("{} {} {}", status, request.method, request.path));
}

}  // namespace

db::DataGate::Access Application::access_for(const Request& request) const {
    if (request.method != "POST")
        return db::DataGate::Access::Shared;
    const auto match = m_router.match(request.path);
    return match && match->route->data_access() == DataAccess::Exclusive
               ? db::DataGate::Access::Exclusive
               : db::DataGate::Access::Shared;
}

// The environment refers to the members initialised before it, so their declaration order in the
// class matters, and so does the ban on copying. The bodies read m_settings because the parameter
// has been moved from.
Application::Application(config::Settings settings, Router router, NavigationProvider navigation,
                         DemoGuard demo_guard)
    : m_settings(std::move(settings)),
      m_router(std::move(router)),
      m_templates(default_template_folders(m_settings.program_dir)),
      m_sessions(m_settings.secret_key),
      m_environment{m_settings, m_router, m_templates, m_sessions, std::move(navigation)} {
    m_pipeline.add(std::make_unique<SecurityHeadersStage>(m_settings));
    m_pipeline.add(std::make_unique<StaticFilesStage>(m_settings));
    // Has to come before the flash stage, because the messages are created from the session.
    m_pipeline.add(std::make_unique<SessionStage>(m_settings, m_sessions));
    m_pipeline.add(std::make_unique<CommonStage>(m_settings));
    m_pipeline.add(std::make_unique<FlashStage>());
    m_pipeline.add(std::make_unique<DemoGuardStage>(std::move(demo_guard)));
    m_pipeline.add(std::make_unique<FrameOptionsStage>());
    m_pipeline.add(std::make_unique<RoutingStage>());
    m_pipeline.add(std::make_unique<FormTokenStage>(m_settings));
    m_pipeline.add(std::make_unique<HandlerStage>());
}

Response Application::handle(Request& request) const {
    // Held until the request's connection is closed with its context: a restore or import never
    // swaps the file under a save in flight, and no save slips in while it runs.
    const db::DataGate::Pass pass(db::data_gate(), access_for(request));
    RequestContext context(request, m_environment);
    Response response;
    try {
        response = m_pipeline.run(context);
    } catch (const std::exception& failure) {
        // A stage failed outside any handler (the session store, for instance).
        logger().server_error(500, request.path, &failure);
        context.failure_logged = true;
        response = failure_response(failure, request, m_settings.debug);
        apply_security_headers(response, request, m_settings);
    } catch (...) {
        logger().server_error(500, request.path);
        context.failure_logged = true;
        response = Response::error(500);
        apply_security_headers(response, request, m_settings);
    }
    if (!context.failure_logged)
        log_outcome(request, response.status);
    return response;
}

Response Application::refuse(Request& request, int status) const {
    Response response = Response::error(status);
    apply_security_headers(response, request, m_settings);
    log_outcome(request, status);
    return response;
}

}  // namespace pennrix::web
