// The program's configuration as every entry point loads it: local mode unless told otherwise.
#pragma once

#include <optional>

#include "config/settings.h"

namespace pennrix::app {

// Sets PENNRIX_LOCAL_MODE=1 when it is unset, then loads the settings (creating the data folder
// and the signing key). On a refusal, also of a configuration outside local mode (the only mode
// this build runs in), writes its German reason to standard error and gives nothing.
std::optional<config::Settings> load_local_configuration();

}  // namespace pennrix::app
