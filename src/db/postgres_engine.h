// The PostgreSQL engine of the connection interface, on libpq. Values travel as text; the
// session runs in UTC with ISO dates, so dates and times read as on SQLite.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace pennrix::db {

// Connects to the server; throws DatabaseError with libpq's reason when it cannot. The password
// never appears in the message.
std::unique_ptr<Connection> open_postgres(const ServerAddress& address);

// The SQL with its `?` and `?N` parameters written as PostgreSQL's `$N`; quoted texts, quoted
// names and comments are left as they are.
std::string postgres_parameters(std::string_view sql);

}  // namespace pennrix::db
