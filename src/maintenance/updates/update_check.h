// The update check: fetching the maker's feed and caching the result in the data folder.
#pragma once

#include <nlohmann/json.hpp>

#include "config/settings.h"

namespace pennrix::maintenance {

inline constexpr long UPDATE_CHECK_TIMEOUT_SECONDS = 6;

// True when an address starts with "https://", or with "http://" while the insecure switch is
// on; the test is case-sensitive.
bool update_address_acceptable(const config::Settings& settings, std::string_view address);

// Fetches the feed now and writes the status record to "update_status.json" (a failure to write
// is ignored). Never throws: every failure ends up in "error".
nlohmann::ordered_json check_now(const config::Settings& settings);

// The start-up check: nothing when PENNRIX_NO_UPDATE_CHECK is set or the last check is less than
// 20 hours ago, otherwise check_now. Runs on a background thread of the launcher.
void check_on_startup(const config::Settings& settings);

}  // namespace pennrix::maintenance
