/*
 * Keeps header fields in one vector in insertion order and scans it linearly with iequals, so
 * lookups ignore case and a replaced field moves to the end.
 */
#include "web/headers.h"

#include <algorithm>
#include <cctype>

namespace pennrix::web {

bool iequals(std::string_view a, std::string_view b) {
    // The size check must come first: std::equal gets no end for b and would read past a shorter
    // one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative char values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void Headers::add(std::string name, std::string value) {
    m_fields.emplace_back(std::move(name), std::move(value));
}

void Headers::set(std::string name, std::string value) {
    // Must run before the move below, which leaves no reliable name to match.
    remove(name);
    add(std::move(name), std::move(value));
}

void Headers::set_default(std::string name, std::string value) {
    if (!contains(name))
        add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
    std::erase_if(m_fields, [&](const auto& field) { return iequals(field.first, name); });
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [key, value] : m_fields) {
        if (iequals(key, name))
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> Headers::get_all(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : m_fields) {
        if (iequals(key, name))
            values.push_back(value);
    }
    return values;
}

bool Headers::contains(std::string_view name) const {
    return get(name).has_value();
}

}  // namespace pennrix::web
