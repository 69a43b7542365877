// The cached result of the last update check, read by every page in local mode.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "config/settings.h"

namespace pennrix::maintenance {

// "update_status.json" in the data folder.
std::filesystem::path update_status_path(const config::Settings& settings);

// The last status record, with "available" turned off when the offered version is not newer than
// the running one; an empty object when there is no readable record. Never throws.
nlohmann::ordered_json cached_status(const config::Settings& settings);

}  // namespace pennrix::maintenance
