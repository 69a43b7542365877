#include "db/migrations.h"

#include "core/crypto.h"
#include "core/date_time.h"
#include "db/connection.h"
#include "db/record_tables.h"
#include "db/schema.h"
#include "db/schema_text_index.h"

#include <algorithm>

namespace pennrix::db {

namespace {

// Both parts must match: "0001_initial" exists for "grades" and for "sessions", so the name alone
// would take one for the other.
bool is_applied(const std::vector<MigrationName>& applied, const MigrationName& wanted) {
    return std::any_of(applied.begin(), applied.end(), [&](const MigrationName& name) {
        return name.app == wanted.app && name.name == wanted.name;
    });
}

std::vector<MigrationName> all_applied(db::Connection& database) {
    std::vector<MigrationName> applied;
    auto query = database.prepare("SELECT app, name FROM tarven_migrations ORDER BY id");
    while (query->step()) {
        applied.push_back({std::string(query->text(0)), std::string(query->text(1))});
    }
    return applied;
}

// The first pending migration whose dependencies are all applied, or null when none is left.
const Migration* next_runnable(const std::vector<Migration>& migrations,
                               const std::vector<MigrationName>& applied) {
    // Remembered for the error message only. A blocked migration is no failure while a later one
    // can run: with B before A in the list and B depending on A, the first call returns A and the
    // second returns B.
    const Migration* blocked = nullptr;
    for (const auto& migration : migrations) {
        if (is_applied(applied, {migration.app, migration.name})) {
            continue;
        }
        // With no dependencies all_of gives true, so a first migration is ready at once.
        const bool ready = std::all_of(
            migration.dependencies.begin(), migration.dependencies.end(),
            [&](const MigrationName& dependency) { return is_applied(applied, dependency); });
        if (ready) {
            return &migration;
        }
        blocked = &migration;
    }
    if (blocked != nullptr) {
        throw std::logic_error("migration " + blocked->app + "." + blocked->name +
                               " depends on a migration that cannot run");
    }
    return nullptr;
}

void apply(db::Connection& database, const Migration& migration) {
    try {
        Transaction transaction(database);
        for (const auto& statement : migration.statements_for(database.engine())) {
            database.exec(statement);
        }
        auto record =
            database.prepare("INSERT INTO tarven_migrations (app, name, applied) VALUES (?, ?, ?)");
        record->bind(1, migration.app);
        record->bind(2, migration.name);
        record->bind(3, core::Timestamp::now().stored());
        record->exec();
        transaction.commit();
    } catch (const std::exception& error) {
        throw MigrationFailed("Migration " + migration.app + "." + migration.name +
                              " fehlgeschlagen: " + error.what());
    }
}

}  // namespace

const std::vector<Migration>& carried_migrations() {
    static const std::vector<Migration> migrations = {
        {"grades",
         "0001_initial",
         {},
         grades_initial_statements(Engine::sqlite),
         grades_initial_statements(Engine::postgres)},
        {"grades",
         "0002_change_log",
         {{"grades", "0001_initial"}},
         grades_change_log_statements(Engine::sqlite),
         grades_change_log_statements(Engine::postgres)},
        {"grades",
         "0003_history_time_indexes",
         {{"grades", "0002_change_log"}},
         grades_history_time_index_statements(Engine::sqlite),
         grades_history_time_index_statements(Engine::postgres)},
        {"grades",
         "0004_history_text_index",
         {{"grades", "0003_history_time_indexes"}},
         grades_history_text_index_statements(Engine::sqlite),
         grades_history_text_index_statements(Engine::postgres)},
        {"sessions",
         "0001_initial",
         {},
         sessions_initial_statements(Engine::sqlite),
         sessions_initial_statements(Engine::postgres)},
    };
    return migrations;
}

std::vector<std::string> carried_migration_names(std::string_view app) {
    std::vector<std::string> names;
    for (const auto& migration : carried_migrations()) {
        if (migration.app == app) {
            names.push_back(migration.name);
        }
    }
    return names;
}

const std::vector<std::string>& legacy_migration_names() {
    static const std::vector<std::string> names = {
        "0008_organizations",
        "0014_studentobservation",
        "0013_user_security_settings",
        "0002_categories_points_participation",
    };
    return names;
}

std::vector<std::string> applied_migrations(db::Connection& database, std::string_view app) {
    std::vector<std::string> names;
    if (!database.table_exists("tarven_migrations")) {
        return names;
    }
    auto query = database.prepare("SELECT name FROM tarven_migrations WHERE app = ? ORDER BY id");
    query->bind(1, std::string(app));
    while (query->step()) {
        names.push_back(std::string(query->text(0)));
    }
    return names;
}

void migrate(db::Connection& database) {
    run_migrations(database, carried_migrations());
}

void run_migrations(db::Connection& database, const std::vector<Migration>& migrations) {
    database.exec(create_table_statement(database.engine(), migration_ledger_table(), true));
    auto applied = all_applied(database);
    while (const Migration* migration = next_runnable(migrations, applied)) {
        apply(database, *migration);
        applied.push_back({migration->app, migration->name});
    }
}

std::string reference_index_name(std::string_view table, std::string_view column) {
    // Hashed without a separator: "grades_grade" and "student_id" give the md5 of
    // "grades_gradestudent_id". The result is stored in database files as an index name, so
    // another formula would no longer match existing indexes.
    const std::string joined = std::string(table) + std::string(column);
    return std::string(table) + "_" + std::string(column) + "_" +
           core::md5_hex(joined).substr(0, 8);
}

}  // namespace pennrix::db
