/*
 * Session data is fetched on demand: each read or change here first runs load(), which calls the
 * loader at most once. Changes stay in memory and raise a flag, which SessionStage checks after
 * the handler to decide what to write back.
 */
#include "web/session.h"

namespace pennrix::web {

Session::Session(std::optional<std::string> cookie_key, Loader loader)
    : m_cookie_key(std::move(cookie_key)), m_loader(std::move(loader)) {}

void Session::load() {
    if (m_loaded)
        return;
    // Set before the loader runs, so a lookup that finds nothing, or throws, is not repeated.
    m_loaded = true;
    if (!m_cookie_key || !m_loader)
        return;
    auto stored = m_loader(*m_cookie_key);
    if (!stored || !stored->is_object())
        return;
    m_data = std::move(*stored);
    // Only a key with stored data gets here; an unknown cookie key leaves this empty.
    m_stored_key = m_cookie_key;
}

const nlohmann::json& Session::data() {
    load();
    return m_data;
}

const nlohmann::json* Session::find(std::string_view name) {
    load();
    auto it = m_data.find(name);
    return it == m_data.end() ? nullptr : &*it;
}

void Session::set(std::string_view name, nlohmann::json value) {
    load();
    m_data[std::string(name)] = std::move(value);
    m_modified = true;
}

void Session::erase(std::string_view name) {
    load();
    if (m_data.erase(std::string(name)) > 0)
        m_modified = true;
}

void Session::clear() {
    load();
    if (m_data.empty())
        return;
    m_data = nlohmann::json::object();
    m_modified = true;
}

bool Session::empty() {
    load();
    return m_data.empty();
}

const std::optional<std::string>& Session::stored_key() {
    load();
    return m_stored_key;
}

}  // namespace pennrix::web
