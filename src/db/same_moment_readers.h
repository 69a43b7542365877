// More connections that read exactly what one read transaction reads, for reading a large table
// in pieces on threads of their own.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "db/connection.h"

namespace pennrix::db {

// Up to `count` more connections to the same file, each in a read transaction that sees exactly
// the state `connection` sees; that state is pinned for `connection` on the way. SQLite offers no
// way to share a read transaction's state without its snapshot functions, so this can only be
// promised for a read transaction of the file that has not read anything yet, and only when no
// other connection (of any process) commits while the readers start; in every other case, and on
// the server, there are none, and the caller reads on `connection` alone. The readers must be
// closed before `connection` is, like any connection of a request.
std::vector<std::unique_ptr<Connection>> open_readers_of_same_moment(Connection& connection,
                                                                     std::size_t count);

}  // namespace pennrix::db
