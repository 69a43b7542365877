// The database-backed session store with signed session data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pennrix::db {
class Connection;
}
namespace pennrix::web {

// "<base64url HMAC-SHA256>:<json>", the MAC bound to the session key so that a row copied to
// another key does not verify.
std::string sign_session_data(std::string_view secret_key, std::string_view session_key,
                              std::string_view json_text);
// The JSON text when the MAC is right; none for a changed text, key or signing key.
std::optional<std::string> verify_session_data(std::string_view secret_key,
                                               std::string_view session_key,
                                               std::string_view stored);

// Rows of "tarven_sessions" (session_key, session_data, expire_date).
class SessionStore {
  public:
    explicit SessionStore(std::string secret_key) : m_secret_key(std::move(secret_key)) {}

    // The data of an unexpired session with a valid signature; none otherwise (a tampered
    // row reads as an empty session and is never trusted).
    std::optional<nlohmann::json> load(db::Connection& db, const std::string& key) const;
    // Stores the data for two weeks from now under `key` when that row exists, otherwise under
    // a new random key (a key the browser made up is never adopted). Gives the key used.
    std::string save(db::Connection& db, const std::optional<std::string>& key,
                     const nlohmann::json& data) const;
    void remove(db::Connection& db, const std::string& key) const;

  private:
    std::string m_secret_key;
};

}  // namespace pennrix::web
