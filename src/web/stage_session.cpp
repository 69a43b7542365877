/*
 * Wraps the inner stages with a session: it takes the key from the cookie, attaches a session that
 * loads lazily, and after the response is ready stores or removes the data and sets the cookie to
 * match.
 */
#include "web/context.h"
#include "web/session.h"
#include "web/session_store.h"
#include "web/stages.h"

namespace pennrix::web {

namespace {

Cookie session_cookie(std::string value, std::int64_t max_age, const config::Settings& settings) {
    return Cookie{.name = std::string(SESSION_COOKIE_NAME),
                  .value = std::move(value),
                  .max_age = max_age,
                  .secure = settings.session_cookie_secure};
}

}  // namespace

Response SessionStage::handle(RequestContext& context, const Next& next) {
    std::optional<std::string> key;
    const auto& cookies = context.request().cookies;
    if (auto it = cookies.find(std::string(SESSION_COOKIE_NAME)); it != cookies.end()) {
        key = it->second;
    }
    // Holds the context by reference, so the session must not be used after the context is gone.
    auto loader = [this, &context](const std::string& stored_key) {
        return m_store.load(context.db(), stored_key);
    };
    context.attach_session(std::make_unique<Session>(std::move(key), loader));
    Response response = next(context);
    persist(context, response);
    return response;
}

void SessionStage::persist(RequestContext& context, Response& response) const {
    Session& session = context.session();
    // A failed request keeps the session as it was, so a half-done change is never stored.
    if (!session.modified() || response.status >= 500)
        return;
    if (session.empty()) {
        if (session.stored_key())
            m_store.remove(context.db(), *session.stored_key());
        // Tests the cookie's key, not the stored one, so a stale cookie without a row is dropped
        // as well; a max-age of 0 makes the browser delete it.
        if (session.cookie_key())
            response.set_cookie(session_cookie("", 0, m_settings));
        return;
    }
    // The returned key can differ from the stored one, so the cookie is sent on each save, which
    // also renews its two weeks.
    std::string key = m_store.save(context.db(), session.stored_key(), session.data());
    response.set_cookie(session_cookie(std::move(key), SESSION_SECONDS, m_settings));
}

}  // namespace pennrix::web
