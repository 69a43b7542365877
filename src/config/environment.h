// Reading environment variables by the configuration's rules.
#pragma once

#include <optional>
#include <string>

namespace pennrix::config {

// The variable's value, or none when it is not set (an empty value is set).
std::optional<std::string> env_value(const char* name);
// True when the variable is set to a non-empty value ("0" included).
bool env_flag(const char* name);
// A whole number (digits only); the default when unset; throws ConfigRefused otherwise.
long long env_whole_number(const char* name, long long default_value);

}  // namespace pennrix::config
