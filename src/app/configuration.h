// The program's configuration as every entry point loads it: local mode unless told otherwise.
#pragma once

#include <optional>

#include "config/settings.h"

namespace pennrix::app {

// Sets PENNRIX_LOCAL_MODE=1 when it is unset, then loads the settings (in local mode creating the
// data folder and the signing key). On a refusal writes its German reason to standard error and
// gives nothing.
std::optional<config::Settings> load_configuration();

}  // namespace pennrix::app
