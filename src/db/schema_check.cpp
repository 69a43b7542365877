#include "db/schema_check.h"

#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <map>

#include "core/text.h"
#include "db/migrations.h"

namespace pennrix::db {

namespace {

constexpr std::size_t LISTED_AT_MOST = 5;
constexpr std::size_t NAME_SHOWN_AT_MOST = 60;

struct SchemaObject {
    std::string type;
    std::string sql;
};

// SQLite's own bookkeeping: the AUTOINCREMENT counters, the statistics of ANALYZE and the
// indexes behind UNIQUE and PRIMARY KEY constraints. Only these exact kinds are skipped; a
// trigger or view under such a name (planted by writing the schema table) still counts.
bool is_sqlite_internal(const std::string& type, const std::string& name) {
    if (type == "table")
        return name == "sqlite_sequence" || name.starts_with("sqlite_stat");
    return type == "index" && name.starts_with("sqlite_autoindex_");
}

std::map<std::string, SchemaObject> schema_objects(db::Connection& database) {
    std::map<std::string, SchemaObject> objects;
    auto query = database.prepare("SELECT type, name, coalesce(sql, '') FROM sqlite_master");
    while (query->step()) {
        std::string type = std::string(query->text(0));
        std::string name = std::string(query->text(1));
        if (!is_sqlite_internal(type, name))
            objects[name] = {std::move(type), std::string(query->text(2))};
    }
    return objects;
}

bool has_ledger(db::Connection& database) {
    auto query = database.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tarven_migrations'");
    return query->step();
}

// The carried migrations the ledger lists, in their own order.
std::vector<Migration> applied_carried(db::Connection& database) {
    std::vector<Migration> applied;
    for (const Migration& migration : carried_migrations()) {
        auto query = database.prepare("SELECT 1 FROM tarven_migrations WHERE app = ? AND name = ?");
        query->bind(1, migration.app);
        query->bind(2, migration.name);
        if (query->step())
            applied.push_back(migration);
    }
    return applied;
}

// The objects those migrations create, built in a private database in memory.
std::map<std::string, SchemaObject> expected_objects(const std::vector<Migration>& migrations) {
    auto memory_file = db::open_sqlite(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    db::Connection& memory = *memory_file;
    run_migrations(memory, {});  // the ledger alone
    for (const Migration& migration : migrations) {
        for (const std::string& statement : migration.statements)
            memory.exec(statement);
    }
    return schema_objects(memory);
}

}  // namespace

SchemaFindings compare_schema_with_ledger(db::Connection& database) {
    const auto actual = schema_objects(database);
    SchemaFindings findings;
    if (!has_ledger(database)) {
        for (const auto& [name, object] : actual) {
            if (object.type == "trigger" || object.type == "view")
                findings.foreign.push_back(name);
        }
        return findings;
    }
    const auto expected = expected_objects(applied_carried(database));
    for (const auto& [name, object] : actual) {
        auto ours = expected.find(name);
        if (ours == expected.end() || ours->second.type != object.type ||
            ours->second.sql != object.sql)
            findings.foreign.push_back(name);
    }
    for (const auto& [name, object] : expected) {
        if (!actual.contains(name))
            findings.missing.push_back(name);
    }
    return findings;
}

std::string listed_names(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < LISTED_AT_MOST; ++i)
        text +=
            (i == 0 ? "„" : ", „") +
            core::escape_control_characters(core::first_characters(names[i], NAME_SHOWN_AT_MOST)) +
            "“";
    if (names.size() > LISTED_AT_MOST)
        text += ", …";
    return text;
}

}  // namespace pennrix::db
