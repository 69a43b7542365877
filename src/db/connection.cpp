#include "db/connection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>
#include <utility>

#include "db/startup_check.h"
#include "db/write_generation.h"

namespace pennrix::db {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

}  // namespace

std::unique_ptr<SQLite::Database> open_database(const std::filesystem::path& path) {
    // A connection belongs to one request (one thread) at a time, so SQLite's per-call locking
    // of the connection only costs time on every column read.
    auto database = std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, BUSY_TIMEOUT_MS);
    database->exec("PRAGMA foreign_keys = ON");
    // SQLite silently stays in its rollback journal where WAL is impossible (a file system without
    // shared memory or locks); readers would then block the writer, so the start says so instead.
    const std::string mode = database->execAndGet("PRAGMA journal_mode = WAL").getString();
    if (mode != "wal") {
        throw DatabaseRefused("Die Datenbank „" + path.string() +
                              "“ kann nicht im WAL-Modus geöffnet werden (Modus „" + mode +
                              "“). Bitte lege den Datenordner auf ein lokales Laufwerk.");
    }
    count_commits(database->getHandle());
    return database;
}

LazyConnection::LazyConnection(std::filesystem::path path) : m_path(std::move(path)) {}

LazyConnection::~LazyConnection() = default;

SQLite::Database& LazyConnection::get() {
    if (!m_database) {
        m_database = open_database(m_path);
    }
    return *m_database;
}

void LazyConnection::close() {
    m_database.reset();
}

Transaction::Transaction(SQLite::Database& database) : m_database(database) {
    m_database.exec("BEGIN IMMEDIATE");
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
    // SQLite may already have rolled back by itself (for example after an I/O error).
    if (sqlite3_get_autocommit(m_database.getHandle()) != 0) {
        return;
    }
    sqlite3_exec(m_database.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace pennrix::db
