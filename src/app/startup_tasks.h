// The background tasks that start with the program (each on a daemon thread).
#pragma once

#include "config/settings.h"

namespace pennrix::app {

// Starts every start-up task without waiting for it.
void start_background_tasks(const config::Settings& settings);

}  // namespace pennrix::app
