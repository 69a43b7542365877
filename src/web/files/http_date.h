// HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT") for Last-Modified and If-Modified-Since.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pennrix::web {

// IMF-fixdate, independent of the process locale; sub-second parts are dropped.
std::string format_http_date(std::chrono::system_clock::time_point time);
// Accepts the three forms HTTP allows (IMF-fixdate, RFC 850, asctime); nullopt for anything else.
std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text);

}  // namespace pennrix::web
