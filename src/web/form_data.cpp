/*
 * Lookups scan one vector of pairs linearly: get walks it backwards, get_all forwards, and get_or
 * and contains both rest on get.
 */
#include "web/form_data.h"

namespace pennrix::web {

void FormData::add(std::string name, std::string value) {
    m_pairs.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> FormData::get(std::string_view name) const {
    // With a=1 followed by a=2, the backward walk meets a=2 first and returns it.
    for (auto it = m_pairs.rbegin(); it != m_pairs.rend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return std::nullopt;
}

std::string FormData::get_or(std::string_view name, std::string_view fallback) const {
    // The fallback stands in only for a missing name; a name sent with an empty value gives "".
    auto value = get(name);
    return value ? *value : std::string(fallback);
}

std::vector<std::string> FormData::get_all(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : m_pairs) {
        if (key == name)
            values.push_back(value);
    }
    return values;
}

bool FormData::contains(std::string_view name) const {
    return get(name).has_value();
}

}  // namespace pennrix::web
