// The database steps of every start, for the database the settings name.
#pragma once

#include <ostream>

#include "config/settings.h"

namespace pennrix::app {

// Local mode: the SQLite file's compatibility check, the snapshot before a version change and
// the migrations (throws db::DatabaseRefused and the migration's failure). Outside local mode:
// the PostgreSQL server's migrations (throws ServerDatabaseUnavailable). Console lines go to
// `out`.
void run_database_steps(const config::Settings& settings, std::ostream& out);

}  // namespace pennrix::app
