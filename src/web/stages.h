// The stages of the request pipeline, in the order in which a request meets them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "config/settings.h"
#include "web/pipeline.h"

namespace pennrix::web {

struct Request;
class SessionStore;

// 1. On the way back: nosniff, referrer and opener policies, and transport security for
//    secure requests when configured.
class SecurityHeadersStage : public Stage {
  public:
    explicit SecurityHeadersStage(const config::Settings& settings) : m_settings(settings) {}
    Response handle(RequestContext& context, const Next& next) override;

  private:
    const config::Settings& m_settings;
};
void apply_security_headers(Response& response, const Request& request,
                            const config::Settings& settings);

// 2. Files under the static prefix, answered before any session, host or token work.
class StaticFilesStage : public Stage {
  public:
    explicit StaticFilesStage(const config::Settings& settings);
    Response handle(RequestContext& context, const Next& next) override;

  private:
    const config::Settings& m_settings;
    std::string m_prefix;
};
// "/static/" from the static URL, without the script-name prefix.
std::string static_prefix(const config::Settings& settings);
// "media/" from the media URL, without the script-name prefix and leading "/".
std::string media_prefix(const config::Settings& settings);

// 3. Loads the session lazily and saves it on the way back when it changed.
class SessionStage : public Stage {
  public:
    SessionStage(const config::Settings& settings, const SessionStore& store)
        : m_settings(settings), m_store(store) {}
    Response handle(RequestContext& context, const Next& next) override;

  private:
    void persist(RequestContext& context, Response& response) const;

    const config::Settings& m_settings;
    const SessionStore& m_store;
};

// 4. Host check (400) and the permanent redirect to the path with a trailing "/".
class CommonStage : public Stage {
  public:
    explicit CommonStage(const config::Settings& settings) : m_settings(settings) {}
    Response handle(RequestContext& context, const Next& next) override;

  private:
    const config::Settings& m_settings;
};

// 5. Makes the one-shot message store available.
class FlashStage : public Stage {
  public:
    Response handle(RequestContext& context, const Next& next) override;
};

// 6. The demo-mode guard: the hook turns a request away with its own response, or lets it pass.
using DemoGuard = std::function<std::optional<Response>(RequestContext&)>;
class DemoGuardStage : public Stage {
  public:
    explicit DemoGuardStage(DemoGuard guard) : m_guard(std::move(guard)) {}
    Response handle(RequestContext& context, const Next& next) override;

  private:
    DemoGuard m_guard;
};

// 7. "X-Frame-Options: DENY" on every response from here inwards.
class FrameOptionsStage : public Stage {
  public:
    Response handle(RequestContext& context, const Next& next) override;
};

// 8. Selects the route: 404 when nothing matches, 405 for a POST-only route.
class RoutingStage : public Stage {
  public:
    Response handle(RequestContext& context, const Next& next) override;
};

// 9. The form-token check before the handler (403), and the token cookie on the way back.
class FormTokenStage : public Stage {
  public:
    explicit FormTokenStage(const config::Settings& settings) : m_settings(settings) {}
    Response handle(RequestContext& context, const Next& next) override;

  private:
    const config::Settings& m_settings;
};

// 10. Runs the handler: a missing record gives 404, any other failure 500.
class HandlerStage : public Stage {
  public:
    Response handle(RequestContext& context, const Next& next) override;
};

// The answer to an unexpected failure: the plain page, in debug mode one with the details.
Response failure_response(const std::exception& failure, const Request& request, bool debug);

}  // namespace pennrix::web
