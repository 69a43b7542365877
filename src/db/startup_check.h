// The guard of the database file at every start: compatibility check, snapshot before a version
// change, migrations.
#pragma once

#include "config/settings.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pennrix::db {

// The start is refused with a German message; the database file is left as it was.
class DatabaseRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The database file cannot be read or fails SQLite's quick check: a case of its own, since the
// launcher then offers the newest good automatic backup.
class DatabaseDamaged : public DatabaseRefused {
  public:
    using DatabaseRefused::DatabaseRefused;
};

// The names of the applied "grades" migrations, read with a plain read-only connection that
// leaves the file and its folder as they were. Empty when the file or its ledger does not exist.
// Throws DatabaseDamaged when SQLite cannot read the file (not a database, damaged, locked) or
// its quick check finds damage.
std::vector<std::string> read_applied_grades_migrations(const std::filesystem::path& database);

// What the "grades" names of a ledger say about the program that wrote the file.
enum class LedgerVerdict {
    Ours,             // only names this program carries (or none)
    OlderGeneration,  // a name of the older program generation
    Newer,            // a name this program does not carry, and none of the older generation
};
LedgerVerdict judge_ledger(const std::vector<std::string>& applied_grades_migrations);

// The refusal of a database from a newer program version, as the teacher reads it.
const char* newer_version_message();

// Moves a database of the older program generation to "backups/datenbank-vor-0.3-<stamp>.sqlite3"
// (with its journal files) and prints where; refuses (DatabaseRefused) a database that lists a
// migration this program does not carry, or that holds triggers, views or tables and indexes
// its migrations do not create (a file placed by hand), without writing anything.
void check_compatibility(const config::Settings& settings, std::ostream& out);

// When "app_version" names another version, snapshots an existing database first
// ("vor-update-auf-<version>", printing its path); then writes the current version.
// Throws SnapshotFailed, leaving "app_version" unchanged.
void snapshot_before_version_change(const config::Settings& settings, std::ostream& out);

// Opens the database (creating it) and applies every pending migration. Throws MigrationFailed.
void apply_migrations(const config::Settings& settings);

// The three steps above in order; console lines go to `out`.
void run_startup_database_steps(const config::Settings& settings, std::ostream& out);

}  // namespace pennrix::db
