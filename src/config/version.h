// The application version: the one place that releases raise.
#pragma once

#include <string_view>

namespace pennrix::config {

inline constexpr std::string_view APP_VERSION = "0.3.2";

}  // namespace pennrix::config
