// Everything a page handler works with during one request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "config/settings.h"
#include "web/request.h"
#include "web/response.h"
#include "web/router.h"
#include "web/url.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::db {
class LazyConnection;
}

namespace pennrix::web {

class FlashMessages;
class RequestContext;
class Session;
class SessionStore;
class TemplateEngine;

// Adds the navigation values of the program's pages (modes, version, update status, links) to
// the values of a page; the toolkit itself adds request, messages and form token.
using NavigationProvider = std::function<void(RequestContext&, nlohmann::ordered_json&)>;

// What every request shares; built once at start, never changed afterwards.
struct WebEnvironment {
    const config::Settings& settings;
    const Router& router;
    const TemplateEngine& templates;
    const SessionStore& sessions;
    NavigationProvider navigation;
};

class RequestContext {
  public:
    RequestContext(Request& request, const WebEnvironment& environment);
    ~RequestContext();
    RequestContext(const RequestContext&) = delete;
    RequestContext& operator=(const RequestContext&) = delete;

    Request& request() { return m_request; }
    const Request& request() const { return m_request; }
    const config::Settings& settings() const { return m_environment.settings; }
    const Router& router() const { return m_environment.router; }
    const WebEnvironment& environment() const { return m_environment; }
    // Secure (HTTPS behind the demo's proxy) as the forwarded-protocol rule says.
    bool is_secure() const;

    // The matched route and its typed parameters (set by the routing stage).
    void set_route(const Route& route, RouteParams params);
    const Route* route() const { return m_route; }
    const RouteParams& params() const { return m_params; }
    std::int64_t int_param(std::string_view name) const { return m_params.get_int(name); }
    const std::string& text_param(std::string_view name) const { return m_params.get_text(name); }

    // Available from the session stage on; throws std::logic_error before.
    Session& session();
    void attach_session(std::unique_ptr<Session> session);
    bool has_session() const { return m_session != nullptr; }
    // Available from the flash-message stage on; throws std::logic_error before.
    FlashMessages& messages();
    void attach_messages();

    // The masked form token for a form on this page; asking for it makes the pipeline set the
    // token cookie on the way back.
    std::string csrf_token();
    // The cookie secret handed out by csrf_token() during this request, if any.
    const std::optional<std::string>& issued_csrf_secret() const { return m_issued_secret; }

    // This request's database connection, opened on first use, closed when the request ends.
    db::Connection& db();
    db::LazyConnection& connection();

    std::string url_for(std::string_view name, const UrlArgs& params = {},
                        const UrlArgs& query = {}) const;
    // 302 to a named route.
    Response redirect(std::string_view name, const UrlArgs& params = {},
                      const UrlArgs& query = {}) const;

    // The page "grades/<page>.html" rendered with the view model and the navigation values,
    // then drawn inside the page frame "grades/base.html". Shows (and so removes) the pending
    // flash messages.
    Response render(std::string_view template_name, const nlohmann::ordered_json& view,
                    int status = 200);
    // The values every page receives: request, messages, form token, and the provider's.
    nlohmann::ordered_json navigation_values();

    // Set once the failure of this request has been logged, so it is logged only once.
    bool failure_logged = false;

  private:
    Request& m_request;
    const WebEnvironment& m_environment;
    const Route* m_route = nullptr;
    RouteParams m_params;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<FlashMessages> m_messages;
    std::unique_ptr<db::LazyConnection> m_connection;
    std::optional<std::string> m_issued_secret;
};

}  // namespace pennrix::web
