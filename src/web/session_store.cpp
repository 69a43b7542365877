#include "web/session_store.h"
#include "db/connection.h"

#include <stdexcept>

#include "core/crypto.h"
#include "core/date_time.h"
#include "web/session.h"

namespace pennrix::web {

namespace {

constexpr std::size_t KEY_LENGTH = 32;
constexpr int NEW_KEY_ATTEMPTS = 5;

std::string session_mac(std::string_view secret_key, std::string_view session_key,
                        std::string_view json_text) {
    // A key of its own for sessions, so a MAC made here is worth nothing anywhere else.
    std::string mac_key = core::hmac_sha256(secret_key, "pennrix.web.session");
    std::string message = std::string(session_key) + ":" + std::string(json_text);
    return core::base64url_encode(core::hmac_sha256(mac_key, message));
}

std::string timestamp_in(std::int64_t seconds) {
    core::Timestamp when = core::Timestamp::now();
    // Timestamps count microseconds: the 1,209,600 seconds of a session add 1,209,600,000,000.
    when.microseconds_since_epoch += seconds * 1'000'000;
    return when.stored();
}

}  // namespace

std::string sign_session_data(std::string_view secret_key, std::string_view session_key,
                              std::string_view json_text) {
    return session_mac(secret_key, session_key, json_text) + ":" + std::string(json_text);
}

std::optional<std::string> verify_session_data(std::string_view secret_key,
                                               std::string_view session_key,
                                               std::string_view stored) {
    // The first colon is the separator, because base64url text has none while JSON usually does:
    // "abc:{"n":1}" splits into "abc" and "{"n":1}".
    auto colon = stored.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto json_text = stored.substr(colon + 1);
    auto expected = session_mac(secret_key, session_key, json_text);
    // The time taken must not reveal how much of a guessed MAC is right, which an ordinary string
    // comparison could do.
    if (!core::constant_time_equals(stored.substr(0, colon), expected))
        return std::nullopt;
    return std::string(json_text);
}

std::optional<nlohmann::json> SessionStore::load(db::Connection& db, const std::string& key) const {
    auto query = db.prepare(
        "SELECT session_data FROM tarven_sessions "
        "WHERE session_key = ? AND expire_date > ?");
    query->bind(1, key);
    query->bind(2, core::Timestamp::now().stored());
    if (!query->step())
        return std::nullopt;
    auto json_text = verify_session_data(m_secret_key, key, std::string(query->text(0)));
    if (!json_text)
        return std::nullopt;
    auto data = nlohmann::json::parse(*json_text, nullptr, false);
    if (data.is_discarded() || !data.is_object())
        return std::nullopt;
    return data;
}

std::string SessionStore::save(db::Connection& db, const std::optional<std::string>& key,
                               const nlohmann::json& data) const {
    std::string json_text = data.dump();
    std::string expires = timestamp_in(SESSION_SECONDS);
    if (key) {
        auto update = db.prepare(
            "UPDATE tarven_sessions SET session_data = ?, expire_date = ? "
            "WHERE session_key = ?");
        update->bind(1, sign_session_data(m_secret_key, *key, json_text));
        update->bind(2, expires);
        update->bind(3, *key);
        if (update->exec() > 0)
            return *key;
    }
    // Expired rows go when new ones come, so the table does not grow without bound.
    auto purge = db.prepare("DELETE FROM tarven_sessions WHERE expire_date <= ?");
    purge->bind(1, core::Timestamp::now().stored());
    purge->exec();
    for (int attempt = 0; attempt < NEW_KEY_ATTEMPTS; ++attempt) {
        std::string new_key = core::random_alphanumeric(KEY_LENGTH);
        auto insert = db.prepare(
            "INSERT INTO tarven_sessions (session_key, session_data, expire_date) "
            "VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
        insert->bind(1, new_key);
        insert->bind(2, sign_session_data(m_secret_key, new_key, json_text));
        insert->bind(3, expires);
        if (insert->exec() > 0)
            return new_key;
    }
    throw std::runtime_error("Kein freier Sitzungsschlüssel gefunden.");
}

void SessionStore::remove(db::Connection& db, const std::string& key) const {
    auto erase = db.prepare("DELETE FROM tarven_sessions WHERE session_key = ?");
    erase->bind(1, key);
    erase->exec();
}

}  // namespace pennrix::web
