// The browser's session: JSON data kept in the database under a random key from the cookie.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pennrix::web {

inline constexpr std::string_view SESSION_COOKIE_NAME = "sessionid";
inline constexpr std::int64_t SESSION_SECONDS = std::int64_t{14} * 24 * 60 * 60;  // two weeks

// Loaded on first use, so requests that never touch the session never open the database.
class Session {
  public:
    // Gives the stored data for a key, or none when the key names no valid session.
    using Loader = std::function<std::optional<nlohmann::json>(const std::string& key)>;

    Session(std::optional<std::string> cookie_key, Loader loader);

    const nlohmann::json* find(std::string_view name);
    void set(std::string_view name, nlohmann::json value);
    void erase(std::string_view name);
    void clear();
    bool empty();

    // The key of the stored session this request continues (none for a new or invalid one).
    const std::optional<std::string>& stored_key();
    const std::optional<std::string>& cookie_key() const { return m_cookie_key; }
    bool modified() const { return m_modified; }
    const nlohmann::json& data();

  private:
    void load();

    std::optional<std::string> m_cookie_key;
    std::optional<std::string> m_stored_key;
    Loader m_loader;
    nlohmann::json m_data = nlohmann::json::object();
    bool m_loaded = false;
    bool m_modified = false;
};

}  // namespace pennrix::web
