// Database connections of our own: one interface for the pages, services and records, with an
// engine on the SQLite file (local mode) and one on a PostgreSQL server (development mode).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace pennrix::db {

enum class Engine { sqlite, postgres };

// A failed database call, with the engine's message. `sqlite_code()` is SQLite's extended result
// code (0 on PostgreSQL); `constraint()` tells a broken uniqueness, reference or check rule apart
// from other failures on either engine.
class DatabaseError : public std::runtime_error {
  public:
    enum class Constraint { none, unique, reference, check, not_null };

    explicit DatabaseError(const std::string& message, int sqlite_code = 0,
                           Constraint constraint = Constraint::none)
        : std::runtime_error(message), m_sqlite_code(sqlite_code), m_constraint(constraint) {}

    int sqlite_code() const { return m_sqlite_code; }
    // SQLite's primary result code: the low byte of the extended one.
    int sqlite_primary_code() const { return m_sqlite_code & 0xff; }
    Constraint constraint() const { return m_constraint; }

  private:
    int m_sqlite_code;
    Constraint m_constraint;
};

// What a column of the current row holds, as the engine reports it. PostgreSQL reports texts for
// everything but whole numbers and booleans (which read as 1/0).
enum class ValueKind { null, integer, real, text };

// One prepared statement. Parameters count from 1 and are written `?` or `?N` in the SQL on
// both engines; columns count from 0. Reading a column is valid until the next step().
class Statement {
  public:
    virtual ~Statement() = default;

    virtual void bind(int index, std::int64_t value) = 0;
    // The text is copied.
    virtual void bind(int index, std::string_view text) = 0;
    virtual void bind_null(int index) = 0;
    // A list of ids as one parameter; the SQL takes it through `id_list_match`.
    virtual void bind_ids(int index, std::span<const std::int64_t> ids) = 0;

    // The next row: true while there is one.
    virtual bool step() = 0;
    // Runs a statement that gives no rows; the number of rows it changed.
    virtual int exec() = 0;
    // Ready to run again, with the bound values kept or cleared.
    virtual void reset() = 0;
    virtual void clear_bindings() = 0;

    virtual int column_count() const = 0;
    virtual std::string column_name(int index) const = 0;
    virtual ValueKind kind(int index) const = 0;
    bool is_null(int index) const { return kind(index) == ValueKind::null; }
    virtual std::int64_t int64(int index) const = 0;
    virtual double real(int index) const = 0;
    // "" for NULL.
    virtual std::string_view text(int index) const = 0;
};

class Connection {
  public:
    virtual ~Connection() = default;

    virtual Engine engine() const = 0;
    virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
    // Runs one or more statements without parameters or rows.
    virtual void exec(const std::string& sql) = 0;
    // As exec, but a failure is swallowed: for clean-up paths that must not throw.
    virtual bool try_exec(const std::string& sql) noexcept = 0;
    // Inside an explicit transaction (BEGIN ... COMMIT).
    virtual bool in_transaction() const = 0;
    // Begins a transaction that will write: on SQLite the write lock is taken at once.
    virtual void begin_write() = 0;
    // Begins a transaction that only reads, all of it from one consistent state of the data.
    virtual void begin_read() = 0;
    virtual bool table_exists(std::string_view name) = 0;
    // Which database this is, for keys of caches: the file path or the server and database name.
    virtual std::string location() const = 0;
    // How many statements the server was sent so far (the file engine counts through its trace
    // hook instead, see StatementCounter).
    virtual std::uint64_t statements_sent() const { return 0; }
    // The SQLite handle for what only the file engine offers (online backup, hooks); nullptr on
    // other engines.
    virtual sqlite3* sqlite_handle() { return nullptr; }
};

// The SQL condition "`expression` matches the LIKE pattern bound at the next `?`", with "\" as
// the pattern's escape character and the case of ASCII letters ignored: SQLite's LIKE does so
// itself, the server's ILIKE does the same in the C locale the grade book's database is made
// with.
std::string text_contains(const Connection& connection, std::string_view expression);

// The SQL condition "`column` is one of the ids bound at parameter `index`" (bind_ids).
std::string id_list_match(Engine engine, std::string_view column, int index);
inline std::string id_list_match(const Connection& connection, std::string_view column, int index) {
    return id_list_match(connection.engine(), column, index);
}

// After rows were stored with ids of their own (an import): new rows of `table` get ids above
// every stored one and above every one handed out before. SQLite's AUTOINCREMENT keeps this by
// itself; the server's identity sequence is moved on. `table` is a fixed name, never input.
void keep_new_ids_above_stored(Connection& connection, std::string_view table);

// For the engines: the ids as one text, comma-separated between `open` and `close`.
std::string id_list_text(std::span<const std::int64_t> ids, char open, char close);

// Where the grade book lives: the SQLite file of local mode or a PostgreSQL server.
struct ServerAddress {
    std::string database;
    std::string user;
    std::optional<std::string> password;  // none sends none
    std::string host;                     // a host name or a Unix socket folder
    std::string port;
    // Extra server settings for every connection, e.g. "-c search_path=t1" (tests).
    std::string options;
};
using DatabaseTarget = std::variant<std::filesystem::path, ServerAddress>;

// Opens (and creates) the database read-write with reference checks on, a 5 s busy timeout and
// the WAL journal, so readers never block the one writer. Throws DatabaseError on failure and
// DatabaseRefused where the WAL journal cannot be used. The connection must not be used by two
// threads at the same time (SQLite's own locking of the connection is off).
std::unique_ptr<Connection> open_database(const std::filesystem::path& path);
// Opens a connection to the target: the file as open_database does, or the server (UTC session
// time zone, ISO dates). Throws DatabaseError when the server cannot be reached.
std::unique_ptr<Connection> open_connection(const DatabaseTarget& target);

// The connection of one request: opened on the first get(), closed by close() or when the
// request's object goes out of scope, also when the request ends in an error.
class LazyConnection {
  public:
    explicit LazyConnection(DatabaseTarget target);
    ~LazyConnection();
    LazyConnection(const LazyConnection&) = delete;
    LazyConnection& operator=(const LazyConnection&) = delete;

    Connection& get();
    bool is_open() const { return m_database != nullptr; }
    void close();

  private:
    DatabaseTarget m_target;
    std::unique_ptr<Connection> m_database;
};

// One transaction, begun for writing: on SQLite the write lock is taken at the start, so a second
// writer waits out the busy timeout here instead of failing later when it upgrades a read lock.
// Not committed by the end of its scope, it rolls back.
class Transaction {
  public:
    explicit Transaction(Connection& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DatabaseError when COMMIT fails, for instance on a deferred reference check;
    // the transaction is rolled back before the exception leaves, so nothing is half-saved.
    void commit();

  private:
    void rollback() noexcept;

    Connection& m_database;
    bool m_open = true;
};

// A single whole number from a query without parameters (COUNT, PRAGMA values); 0 without rows.
std::int64_t single_int64(Connection& connection, const std::string& sql);
// A single text from a query without parameters; "" without rows.
std::string single_text(Connection& connection, const std::string& sql);

}  // namespace pennrix::db
