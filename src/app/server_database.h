// The grade book's database on the PostgreSQL server of the development mode.
#pragma once

#include <stdexcept>

#include "config/settings.h"

namespace pennrix::app {

// The server's database cannot be reached; carries one German sentence that names the server by
// its description and the client library's reason, never the password.
class ServerDatabaseUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Connects to the server of `settings.postgres` and applies every pending migration through the
// migration runner. The SQLite file's other start-up steps (the check for a foreign or older
// file, the snapshot and version file) have nothing to guard on a server. Throws
// ServerDatabaseUnavailable when the server cannot be reached, and the migration's failure.
void prepare_server_database(const config::Settings& settings);

}  // namespace pennrix::app
