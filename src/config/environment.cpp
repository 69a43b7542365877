/*
 * Reads environment variables and turns their text into flags, numbers and lists; a separate
 * helper normalises a path prefix. The typed readers all build on env_value, which keeps an unset
 * variable apart from an empty one, and each has its own rule for the empty case.
 */
#include "config/environment.h"

#include <charconv>
#include <cstdlib>

#include "config/settings.h"
#include "core/text.h"

namespace pennrix::config {

std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    // Copied, because a later setenv may invalidate the pointer from getenv.
    return std::string(value);
}

bool env_flag(const char* name) {
    auto value = env_value(name);
    // Any non-empty text sets the flag, even "0".
    return value && !value->empty();
}

long long env_whole_number(const char* name, long long default_value) {
    auto value = env_value(name);
    if (!value)
        return default_value;
    long long number = 0;
    const std::string text = core::trim(*value);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole trimmed text must be a number: "80a", a negative or overflowing value and a set
    // but empty variable are refused; the default serves only an unset one.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 0) {
        throw ConfigRefused(std::string(name) + " muss eine ganze Zahl sein (gesetzt ist „" +
                            *value + "“).");
    }
    return number;
}

bool env_bool(const char* name, bool default_value) {
    auto value = env_value(name);
    if (!value)
        return default_value;
    // Any other text, also an empty one, gives false even when the default is true.
    const std::string lowered = core::ascii_lower(*value);
    return lowered == "1" || lowered == "on" || lowered == "yes" || lowered == "true";
}

std::vector<std::string> env_list(const char* name, std::string_view default_text) {
    // A variable set to empty text gives an empty list, not the default.
    const std::string text = env_value(name).value_or(std::string(default_text));
    std::vector<std::string> items;
    for (const std::string& piece : core::split(text, ',')) {
        std::string item = core::trim(piece);
        if (!item.empty())
            items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::string> normalize_script_name(std::optional<std::string_view> value) {
    if (!value || value->empty())
        return std::nullopt;
    std::string text = core::trim(*value);
    if (text.empty() || text == "/")
        return std::nullopt;
    const auto first = text.find_first_not_of('/');
    if (first == std::string::npos)
        return std::nullopt;  // "//" and the like
    const auto last = text.find_last_not_of('/');
    // "//a/b/" has first 2 and last 4, which gives "/a/b"; inner slashes stay.
    return "/" + text.substr(first, last - first + 1);
}

}  // namespace pennrix::config
