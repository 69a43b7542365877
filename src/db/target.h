// Where the configured grade book lives: the file of local mode or the development server.
#pragma once

#include "config/settings.h"
#include "db/connection.h"

namespace pennrix::db {

DatabaseTarget database_target(const config::Settings& settings);

}  // namespace pennrix::db
