// A counter of the changes this process has made to its database file, for caches of computed
// values: a value computed after reading the counter holds every change the counter had counted.
#pragma once

#include <cstdint>

struct sqlite3;

namespace pennrix::db {

// The number of changes so far. It grows once a change is committed (never before), so a value
// computed from reads begun after reading the counter is never older than that count.
std::uint64_t write_generation();

// For a database file that was replaced as a whole (a restored backup): counts as a change.
void note_database_replaced();

// Counts every commit of the connection (and keeps its journal checkpointed as SQLite's default
// does, which the counting replaces). open_database sets it on every connection it opens.
void count_commits(sqlite3* connection);

}  // namespace pennrix::db
