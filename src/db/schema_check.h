// Whether a database file holds exactly the schema objects that the migrations in its ledger
// create: a file from outside may carry triggers, views or changed tables of its own.
#pragma once

#include <string>
#include <vector>

namespace pennrix::db {
class Connection;
}
namespace pennrix::db {

struct SchemaFindings {
    // Tables, indexes, triggers and views that no applied migration creates or whose
    // definition differs from the migration's (the only triggers are those that keep the
    // history's text index, and there are no views).
    std::vector<std::string> foreign;
    // Objects of the applied migrations that the file lacks.
    std::vector<std::string> missing;
};

// Compares the file's schema with the one the carried migrations named in its ledger build in
// an empty database. Without a ledger only triggers and views count as foreign (such a file is
// taken as fresh, and migrations run on it). Throws db::DatabaseError when the file cannot be
// read.
SchemaFindings compare_schema_with_ledger(db::Connection& database);

// "„a“, „b“" for a message; at most the first five names, then "…".
std::string listed_names(const std::vector<std::string>& names);

}  // namespace pennrix::db
