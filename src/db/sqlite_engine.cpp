#include "db/sqlite_engine.h"

#include <sqlite3.h>

#include <string>

namespace pennrix::db {

namespace {

DatabaseError::Constraint constraint_of(int extended_code) {
    switch (extended_code) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return DatabaseError::Constraint::unique;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return DatabaseError::Constraint::reference;
        case SQLITE_CONSTRAINT_CHECK:
            return DatabaseError::Constraint::check;
        case SQLITE_CONSTRAINT_NOTNULL:
            return DatabaseError::Constraint::not_null;
        default:
            return DatabaseError::Constraint::none;
    }
}

class SqliteStatement final : public Statement {
  public:
    SqliteStatement(sqlite3* connection, std::string_view sql) : m_connection(connection) {
        const int result = sqlite3_prepare_v2(m_connection, sql.data(),
                                              static_cast<int>(sql.size()), &m_statement, nullptr);
        if (result != SQLITE_OK)
            throw sqlite_error(m_connection, result);
    }
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, std::int64_t value) override {
        check_bound(sqlite3_bind_int64(m_statement, index, value));
    }
    void bind(int index, std::string_view text) override {
        // An empty view may point nowhere, and SQLite binds a null pointer as NULL, not as "".
        const char* data = text.empty() ? "" : text.data();
        check_bound(sqlite3_bind_text(m_statement, index, data, static_cast<int>(text.size()),
                                      SQLITE_TRANSIENT));
    }
    void bind_null(int index) override { check_bound(sqlite3_bind_null(m_statement, index)); }
    void bind_ids(int index, std::span<const std::int64_t> ids) override {
        // A JSON array, read by json_each in the SQL that id_list_match writes.
        bind(index, std::string_view(id_list_text(ids, '[', ']')));
    }

    bool step() override {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw sqlite_error(m_connection, result);
    }
    int exec() override {
        if (step())
            throw DatabaseError("exec() erwartet keine Ergebniszeilen");
        return sqlite3_changes(m_connection);
    }
    void reset() override {
        // A failed step was reported by step(); reset() repeats its code, which is no news here.
        sqlite3_reset(m_statement);
    }
    void clear_bindings() override { sqlite3_clear_bindings(m_statement); }

    int column_count() const override { return sqlite3_column_count(m_statement); }
    std::string column_name(int index) const override {
        const char* name = sqlite3_column_name(m_statement, index);
        return name ? name : "?";
    }
    ValueKind kind(int index) const override {
        switch (sqlite3_column_type(m_statement, index)) {
            case SQLITE_NULL:
                return ValueKind::null;
            case SQLITE_INTEGER:
                return ValueKind::integer;
            case SQLITE_FLOAT:
                return ValueKind::real;
            default:
                return ValueKind::text;
        }
    }
    std::int64_t int64(int index) const override {
        return sqlite3_column_int64(m_statement, index);
    }
    double real(int index) const override { return sqlite3_column_double(m_statement, index); }
    std::string_view text(int index) const override {
        // Text is read before its length (SQLite's order).
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
        if (text == nullptr)
            return {};
        return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index))};
    }

  private:
    void check_bound(int result) {
        if (result != SQLITE_OK)
            throw sqlite_error(m_connection, result);
    }

    sqlite3* m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

class SqliteConnection final : public Connection {
  public:
    explicit SqliteConnection(sqlite3* handle) : m_handle(handle) {}
    ~SqliteConnection() override { sqlite3_close_v2(m_handle); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Engine engine() const override { return Engine::sqlite; }
    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        return std::make_unique<SqliteStatement>(m_handle, sql);
    }
    void exec(const std::string& sql) override {
        const int result = sqlite3_exec(m_handle, sql.c_str(), nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            throw sqlite_error(m_handle, result);
    }
    bool try_exec(const std::string& sql) noexcept override {
        return sqlite3_exec(m_handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool in_transaction() const override { return sqlite3_get_autocommit(m_handle) == 0; }
    void begin_write() override { exec("BEGIN IMMEDIATE"); }
    void begin_read() override { exec("BEGIN"); }
    bool table_exists(std::string_view name) override {
        SqliteStatement query(m_handle,
                              "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                              "name = ?");
        query.bind(1, name);
        return query.step() && query.int64(0) > 0;
    }
    std::string location() const override {
        const char* file = sqlite3_db_filename(m_handle, "main");
        return file ? file : "";
    }
    sqlite3* sqlite_handle() override { return m_handle; }

  private:
    sqlite3* m_handle;
};

}  // namespace

DatabaseError sqlite_error(sqlite3* connection, int result) {
    const int extended = connection ? sqlite3_extended_errcode(connection) : result;
    // The connection's last error belongs to this call only when its primary code matches.
    const int code = (extended & 0xff) == (result & 0xff) ? extended : result;
    const char* message =
        connection && code == extended ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
    return DatabaseError(message ? message : "SQLite-Fehler", code, constraint_of(code));
}

std::unique_ptr<Connection> open_sqlite(const std::filesystem::path& path, int flags,
                                        int busy_timeout_ms) {
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK) {
        DatabaseError error = sqlite_error(handle, result);
        sqlite3_close_v2(handle);
        throw error;
    }
    sqlite3_extended_result_codes(handle, 1);
    auto connection = std::make_unique<SqliteConnection>(handle);
    if (busy_timeout_ms > 0)
        sqlite3_busy_timeout(handle, busy_timeout_ms);
    return connection;
}

}  // namespace pennrix::db
