// The web application: the pipeline composed in its fixed order around the route table.
#pragma once

#include <functional>

#include "config/settings.h"
#include "db/data_gate.h"
#include "web/context.h"
#include "web/pipeline.h"
#include "web/request.h"
#include "web/response.h"
#include "web/router.h"
#include "web/session_store.h"
#include "web/stages.h"
#include "web/templates.h"

namespace pennrix::web {

class Application {
  public:
    // Keeps its own copy of the settings; the route table's handlers run inside the pipeline.
    Application(config::Settings settings, Router router, NavigationProvider navigation,
                DemoGuard demo_guard = {});
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Never throws: every failure becomes a response. Logs 4xx at warning and 5xx at error.
    Response handle(Request& request) const;
    // The answer to a request the server refused before the pipeline (a broken or oversized
    // body): the plain error page with the security headers, logged like every other answer.
    Response refuse(Request& request, int status) const;

    const config::Settings& settings() const { return m_settings; }
    const Router& router() const { return m_router; }

  private:
    // Exclusive for a POST to a route that replaces the data, shared for everything else.
    db::DataGate::Access access_for(const Request& request) const;

    config::Settings m_settings;
    Router m_router;
    TemplateEngine m_templates;
    SessionStore m_sessions;
    WebEnvironment m_environment;
    Pipeline m_pipeline;
};

}  // namespace pennrix::web
