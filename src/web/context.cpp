#include "web/context.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "db/connection.h"
#include "db/target.h"
#include "web/csrf.h"
#include "web/flash.h"
#include "web/request_security.h"
#include "web/session.h"
#include "web/templates.h"

namespace pennrix::web {

// Only references are kept, so the request and the environment have to outlive the context.
RequestContext::RequestContext(Request& request, const WebEnvironment& environment)
    : m_request(request), m_environment(environment) {}

// Defined here because the header only forward-declares the session, message and connection types,
// and unique_ptr needs them complete to delete them.
RequestContext::~RequestContext() = default;

bool RequestContext::is_secure() const {
    return is_secure_request(m_request, settings());
}

void RequestContext::set_route(const Route& route, RouteParams params) {
    // The route is kept by address and must stay in place for the whole request.
    m_route = &route;
    m_params = std::move(params);
}

Session& RequestContext::session() {
    if (!m_session)
        throw std::logic_error("Sitzung vor der Sitzungsstufe benutzt");
    return *m_session;
}

void RequestContext::attach_session(std::unique_ptr<Session> session) {
    m_session = std::move(session);
}

FlashMessages& RequestContext::messages() {
    if (!m_messages)
        throw std::logic_error("Meldungen vor der Meldungsstufe benutzt");
    return *m_messages;
}

void RequestContext::attach_messages() {
    // session() throws when no session is attached, so attach_session() has to come first.
    m_messages = std::make_unique<FlashMessages>(session());
}

std::string RequestContext::csrf_token() {
    // The secret is settled on the first call: a valid cookie is reused, which keeps forms already
    // open in other tabs working. Later calls mask that same secret afresh, so several forms on a
    // page all match one cookie.
    if (!m_issued_secret) {
        auto cookie = m_request.cookies.find(std::string(CSRF_COOKIE_NAME));
        bool valid = cookie != m_request.cookies.end() && is_valid_csrf_secret(cookie->second);
        m_issued_secret = valid ? cookie->second : new_csrf_secret();
    }
    return mask_csrf_secret(*m_issued_secret);
}

db::LazyConnection& RequestContext::connection() {
    if (!m_connection) {
        m_connection = std::make_unique<db::LazyConnection>(db::database_target(settings()));
    }
    return *m_connection;
}

db::Connection& RequestContext::db() {
    return connection().get();
}

std::string RequestContext::url_for(std::string_view name, const UrlArgs& params,
                                    const UrlArgs& query) const {
    return router().url_for(name, params, query);
}

Response RequestContext::redirect(std::string_view name, const UrlArgs& params,
                                  const UrlArgs& query) const {
    return Response::redirect(url_for(name, params, query));
}

nlohmann::ordered_json RequestContext::navigation_values() {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    nlohmann::ordered_json query = nlohmann::ordered_json::object();
    // For "?a=1&a=2" the templates see "2".
    for (const auto& [name, value] : m_request.query.pairs())
        query[name] = value;  // last wins
    values["request"] = {{"path", m_request.path},
                         {"query_string", m_request.query_string},
                         {"full_path", m_request.full_path()},
                         {"query", std::move(query)}};
    values["static_url"] = settings().static_file_url("");
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    // Without the flash stage there is no message store; the page then gets an empty list instead
    // of an exception.
    if (m_messages) {
        for (const auto& message : m_messages->take()) {
            messages.push_back({{"level", level_tag(message.level)}, {"text", message.text}});
        }
    }
    values["has_messages"] = !messages.empty();
    values["messages"] = std::move(messages);
    // Runs last, so the provider sees the values set above and can replace them. An empty
    // std::function would throw when called.
    if (m_environment.navigation)
        m_environment.navigation(*this, values);
    return values;
}

Response RequestContext::render(std::string_view template_name, const nlohmann::ordered_json& view,
                                int status) {
    nlohmann::ordered_json values = navigation_values();
    if (view.is_object()) {
        // Keys of the view replace navigation values of the same name.
        for (const auto& [key, value] : view.items())
            values[key] = value;
    }
    // Passed as a callback so that a secret is issued only when a token is really asked for.
    auto token = [this] { return csrf_token(); };
    const auto& templates = m_environment.templates;
    // Set after the view is merged, so a view key named "content" cannot displace the rendered
    // page in the frame.
    values["content"] = templates.render(template_name, values, token);
    return Response::html(templates.render("grades/base.html", values, token), status);
}

}  // namespace pennrix::web
