// The SQLite engine of the connection interface, on the raw library handle: the records read
// thousands of values per page, so a value is read straight from the statement.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "db/connection.h"

namespace pennrix::db {

// Opens the file with the given SQLite open flags (SQLITE_OPEN_...) and busy timeout; throws
// DatabaseError.
std::unique_ptr<Connection> open_sqlite(const std::filesystem::path& path, int flags,
                                        int busy_timeout_ms);

// The error SQLite reports for `result` on the connection, as a DatabaseError.
DatabaseError sqlite_error(sqlite3* connection, int result);

}  // namespace pennrix::db
