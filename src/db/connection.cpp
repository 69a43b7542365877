#include "db/connection.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "db/postgres_engine.h"
#include "db/sqlite_engine.h"
#include "db/startup_check.h"
#include "db/write_generation.h"

namespace pennrix::db {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

}  // namespace

std::string id_list_match(Engine engine, std::string_view column, int index) {
    const std::string parameter = "?" + std::to_string(index);
    if (engine == Engine::postgres)
        return std::string(column) + " = ANY(" + parameter + ")";
    return std::string(column) + " IN (SELECT value FROM json_each(" + parameter + "))";
}

std::string text_contains(const Connection& connection, std::string_view expression) {
    return std::string(expression) +
           (connection.engine() == Engine::postgres ? " ILIKE" : " LIKE") + " ? ESCAPE '\\'";
}

std::string id_list_text(std::span<const std::int64_t> ids, char open, char close) {
    std::string list(1, open);
    for (const auto id : ids) {
        if (list.size() > 1)
            list += ',';
        list += std::to_string(id);
    }
    list += close;
    return list;
}

void keep_new_ids_above_stored(Connection& connection, std::string_view table) {
    if (connection.engine() != Engine::postgres)
        return;
    const std::string name(table);
    const std::string sequence = "pg_get_serial_sequence('" + name + "', 'id')";
    connection.exec("SELECT setval(" + sequence +
                    ", GREATEST((SELECT COALESCE(MAX(id), 0) FROM \"" + name +
                    "\"), COALESCE(pg_sequence_last_value(" + sequence + "::regclass), 0), 1))");
}

std::unique_ptr<Connection> open_database(const std::filesystem::path& path) {
    // A connection belongs to one request (one thread) at a time, so SQLite's per-call locking
    // of the connection only costs time on every column read.
    auto database = open_sqlite(
        path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, BUSY_TIMEOUT_MS);
    database->exec("PRAGMA foreign_keys = ON");
    // SQLite silently stays in its rollback journal where WAL is impossible (a file system without
    // shared memory or locks); readers would then block the writer, so the start says so instead.
    const std::string mode = single_text(*database, "PRAGMA journal_mode = WAL");
    if (mode != "wal") {
        throw DatabaseRefused("Die Datenbank „" + path.string() +
                              "“ kann nicht im WAL-Modus geöffnet werden (Modus „" + mode +
                              "“). Bitte lege den Datenordner auf ein lokales Laufwerk.");
    }
    count_commits(database->sqlite_handle());
    return database;
}

std::unique_ptr<Connection> open_connection(const DatabaseTarget& target) {
    if (const auto* server = std::get_if<ServerAddress>(&target))
        return open_postgres(*server);
    return open_database(std::get<std::filesystem::path>(target));
}

LazyConnection::LazyConnection(DatabaseTarget target) : m_target(std::move(target)) {}

LazyConnection::~LazyConnection() = default;

Connection& LazyConnection::get() {
    if (!m_database) {
        m_database = open_connection(m_target);
    }
    return *m_database;
}

void LazyConnection::close() {
    m_database.reset();
}

Transaction::Transaction(Connection& database) : m_database(database) {
    m_database.begin_write();
}

Transaction::~Transaction() {
    if (m_open) {
        rollback();
    }
}

void Transaction::commit() {
    try {
        m_database.exec("COMMIT");
        m_open = false;
    } catch (...) {
        // A failed COMMIT (deferred reference check, full disk) leaves the transaction open;
        // end it here so the connection is clean and nothing of it is saved.
        rollback();
        throw;
    }
}

void Transaction::rollback() noexcept {
    m_open = false;
    // The engine may already have rolled back by itself (for example after an I/O error).
    if (!m_database.in_transaction()) {
        return;
    }
    m_database.try_exec("ROLLBACK");
}

std::int64_t single_int64(Connection& connection, const std::string& sql) {
    auto statement = connection.prepare(sql);
    return statement->step() ? statement->int64(0) : 0;
}

std::string single_text(Connection& connection, const std::string& sql) {
    auto statement = connection.prepare(sql);
    return statement->step() ? std::string(statement->text(0)) : std::string();
}

}  // namespace pennrix::db
