// Schema migrations of the database file and their ledger, the table "tarven_migrations".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::db {

inline constexpr std::string_view GRADES_APP = "grades";

struct MigrationName {
    std::string app;
    std::string name;
};

// One schema version: its statements and its ledger row are saved in one transaction. The
// statements are the file's; a server database runs `postgres_statements` where there are any.
struct Migration {
    std::string app;
    std::string name;
    std::vector<MigrationName> dependencies;
    std::vector<std::string> statements;
    std::vector<std::string> postgres_statements = {};

    const std::vector<std::string>& statements_for(Engine engine) const {
        return engine == Engine::postgres && !postgres_statements.empty() ? postgres_statements
                                                                          : statements;
    }
};

// A migration failed; it was rolled back, the ones applied before it stay applied.
class MigrationFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every migration this program carries (grades and the session store), in dependency order.
const std::vector<Migration>& carried_migrations();
// The names this program carries for one component, in order; "grades" gives
// "0001_initial", "0002_change_log".
std::vector<std::string> carried_migration_names(std::string_view app);
// The migration names of the older program generation; such a database is never migrated.
const std::vector<std::string>& legacy_migration_names();

// The names the ledger lists for one component, in the order they were applied; empty when the
// ledger does not exist yet.
std::vector<std::string> applied_migrations(db::Connection& database, std::string_view app);

// Applies every pending carried migration (creating the ledger first). Throws MigrationFailed.
void migrate(db::Connection& database);
// The runner behind migrate, for any list of migrations. Names in the ledger that the list does
// not hold are ignored. Throws std::logic_error when a dependency is neither in the list nor
// applied.
void run_migrations(db::Connection& database, const std::vector<Migration>& migrations);

// The name of the index on a reference column: "<table>_<column>_<8 hex digits of
// md5(table + column)>", e.g. "grades_grade_student_id_c715344e".
std::string reference_index_name(std::string_view table, std::string_view column);

}  // namespace pennrix::db
