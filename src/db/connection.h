// Database connections: opening the live file, one lazy connection per request, transactions.
#pragma once

#include <filesystem>
#include <memory>

namespace SQLite {
class Database;
}

namespace pennrix::db {

// Opens (and creates) the database read-write with reference checks on, a 5 s busy timeout and
// the WAL journal, so readers never block the one writer. Throws SQLite::Exception on failure and
// DatabaseRefused where the WAL journal cannot be used. The connection must not be used by two
// threads at the same time (SQLite's own locking of the connection is off).
std::unique_ptr<SQLite::Database> open_database(const std::filesystem::path& path);

// The connection of one request: opened on the first get(), closed by close() or when the
// request's object goes out of scope, also when the request ends in an error.
class LazyConnection {
  public:
    explicit LazyConnection(std::filesystem::path path);
    ~LazyConnection();
    LazyConnection(const LazyConnection&) = delete;
    LazyConnection& operator=(const LazyConnection&) = delete;

    SQLite::Database& get();
    bool is_open() const { return m_database != nullptr; }
    void close();

  private:
    std::filesystem::path m_path;
    std::unique_ptr<SQLite::Database> m_database;
};

// One transaction, begun IMMEDIATE: the write lock is taken at the start, so a second writer
// waits out the busy timeout here instead of failing later when it upgrades a read lock.
// Not committed by the end of its scope, it rolls back.
class Transaction {
  public:
    explicit Transaction(SQLite::Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws SQLite::Exception when COMMIT fails, for instance on a deferred reference check;
    // the transaction is rolled back before the exception leaves, so nothing is half-saved.
    void commit();

  private:
    void rollback() noexcept;

    SQLite::Database& m_database;
    bool m_open = true;
};

}  // namespace pennrix::db
