#include "db/postgres_engine.h"

#include <libpq-fe.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"

namespace pennrix::db {

namespace {

// Type ids of the server's built-in types (pg_type.oid), fixed since forever.
constexpr Oid BOOL_OID = 16;
constexpr Oid INT8_OID = 20;
constexpr Oid INT2_OID = 21;
constexpr Oid INT4_OID = 23;
constexpr Oid OID_OID = 26;
constexpr Oid FLOAT4_OID = 700;
constexpr Oid FLOAT8_OID = 701;

std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

DatabaseError::Constraint constraint_of(std::string_view state) {
    if (state == "23505")
        return DatabaseError::Constraint::unique;
    if (state == "23503")
        return DatabaseError::Constraint::reference;
    if (state == "23514")
        return DatabaseError::Constraint::check;
    if (state == "23502")
        return DatabaseError::Constraint::not_null;
    return DatabaseError::Constraint::none;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Throws unless the result is a success; a missing result is the connection's own error.
void check(PGconn* connection, const Result& result) {
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return;
    if (!result)
        throw DatabaseError(trimmed(PQerrorMessage(connection)));
    const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
    throw DatabaseError(trimmed(primary ? primary : PQresultErrorMessage(result.get())), 0,
                        constraint_of(state ? state : ""));
}

class PostgresConnection;

class PostgresStatement final : public Statement {
  public:
    PostgresStatement(PostgresConnection& connection, std::string_view sql);

    void bind(int index, std::int64_t value) override { slot(index) = std::to_string(value); }
    void bind(int index, std::string_view text) override { slot(index) = std::string(text); }
    void bind_null(int index) override { slot(index).reset(); }
    void bind_ids(int index, std::span<const std::int64_t> ids) override {
        // An array literal, compared with `= ANY(...)` in the SQL that id_list_match writes.
        slot(index) = id_list_text(ids, '{', '}');
    }

    bool step() override {
        if (!m_result)
            run();
        if (m_row + 1 >= PQntuples(m_result.get())) {
            m_row = PQntuples(m_result.get());
            return false;
        }
        ++m_row;
        return true;
    }
    int exec() override {
        run();
        if (PQntuples(m_result.get()) > 0)
            throw DatabaseError("exec() erwartet keine Ergebniszeilen");
        const char* changed = PQcmdTuples(m_result.get());
        return changed && *changed ? std::atoi(changed) : 0;
    }
    void reset() override {
        m_result.reset();
        m_row = -1;
    }
    void clear_bindings() override {
        for (auto& value : m_values)
            value.reset();
    }

    int column_count() const override { return m_result ? PQnfields(m_result.get()) : 0; }
    std::string column_name(int index) const override {
        const char* name = m_result ? PQfname(m_result.get(), index) : nullptr;
        return name ? name : "?";
    }
    ValueKind kind(int index) const override {
        if (PQgetisnull(m_result.get(), m_row, index))
            return ValueKind::null;
        switch (PQftype(m_result.get(), index)) {
            case BOOL_OID:
            case INT2_OID:
            case INT4_OID:
            case INT8_OID:
            case OID_OID:
                return ValueKind::integer;
            case FLOAT4_OID:
            case FLOAT8_OID:
                return ValueKind::real;
            default:
                return ValueKind::text;
        }
    }
    std::int64_t int64(int index) const override {
        const std::string_view value = text(index);
        if (value == "t")
            return 1;
        if (value == "f")
            return 0;
        std::int64_t number = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size()) {
            // A decimal or real: its whole part, as SQLite gives it.
            return static_cast<std::int64_t>(real(index));
        }
        return number;
    }
    double real(int index) const override {
        const std::string value(text(index));
        return value.empty() ? 0.0 : std::strtod(value.c_str(), nullptr);
    }
    std::string_view text(int index) const override {
        if (PQgetisnull(m_result.get(), m_row, index))
            return {};
        return {PQgetvalue(m_result.get(), m_row, index),
                static_cast<std::size_t>(PQgetlength(m_result.get(), m_row, index))};
    }

  private:
    std::optional<std::string>& slot(int index) {
        if (index < 1)
            throw DatabaseError("Parameter " + std::to_string(index) + " gibt es nicht");
        if (static_cast<std::size_t>(index) > m_values.size())
            m_values.resize(static_cast<std::size_t>(index));
        m_result.reset();
        m_row = -1;
        return m_values[static_cast<std::size_t>(index) - 1];
    }
    void run();

    PostgresConnection& m_connection;
    std::string m_sql;
    std::vector<std::optional<std::string>> m_values;
    Result m_result;
    int m_row = -1;
};

class PostgresConnection final : public Connection {
  public:
    explicit PostgresConnection(PGconn* handle) : m_handle(handle) {}
    ~PostgresConnection() override { PQfinish(m_handle); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Engine engine() const override { return Engine::postgres; }
    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        return std::make_unique<PostgresStatement>(*this, sql);
    }
    void exec(const std::string& sql) override {
        count_sent();
        Result result(PQexec(m_handle, sql.c_str()));
        check(m_handle, result);
    }
    bool try_exec(const std::string& sql) noexcept override {
        Result result(PQexec(m_handle, sql.c_str()));
        const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    bool in_transaction() const override {
        const auto status = PQtransactionStatus(m_handle);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    void begin_write() override { exec("BEGIN"); }
    void begin_read() override { exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    bool table_exists(std::string_view name) override {
        PostgresStatement query(*this,
                                "SELECT count(*) FROM information_schema.tables WHERE "
                                "table_schema = current_schema() AND table_name = ?");
        query.bind(1, name);
        return query.step() && query.int64(0) > 0;
    }

    std::string location() const override {
        return std::string(PQhost(m_handle)) + ":" + PQport(m_handle) + "/" + PQdb(m_handle);
    }

    std::uint64_t statements_sent() const override { return m_sent; }
    void count_sent() { ++m_sent; }

    PGconn* handle() const { return m_handle; }

  private:
    PGconn* m_handle;
    std::uint64_t m_sent = 0;
};

PostgresStatement::PostgresStatement(PostgresConnection& connection, std::string_view sql)
    : m_connection(connection), m_sql(postgres_parameters(sql)) {}

void PostgresStatement::run() {
    std::vector<const char*> values;
    values.reserve(m_values.size());
    for (const auto& value : m_values)
        values.push_back(value ? value->c_str() : nullptr);
    m_connection.count_sent();
    m_result.reset(PQexecParams(m_connection.handle(), m_sql.c_str(),
                                static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                nullptr, 0));
    m_row = -1;
    try {
        check(m_connection.handle(), m_result);
    } catch (const DatabaseError& error) {
        m_result.reset();
        // The statement is the program's own text (values are bound): it goes to the log, not
        // into the message a page may show.
        core::logger().warning(std::string("PostgreSQL: ") + error.what() +
                               " in: " + m_sql.substr(0, 300));
        throw;
    }
}

}  // namespace

std::string postgres_parameters(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    int highest = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted text or name up to its closing quote; a doubled quote stays inside.
            const std::size_t end = sql.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
            continue;
        }
        if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        std::size_t digits = i + 1;
        while (digits < sql.size() && sql[digits] >= '0' && sql[digits] <= '9')
            ++digits;
        int number = 0;
        if (digits > i + 1) {
            std::from_chars(sql.data() + i + 1, sql.data() + digits, number);
        } else {
            number = highest + 1;
        }
        highest = std::max(highest, number);
        out += '$';
        out += std::to_string(number);
        i = digits - 1;
    }
    return out;
}

std::unique_ptr<Connection> open_postgres(const ServerAddress& address) {
    std::string options = "-c TimeZone=UTC -c DateStyle=ISO,YMD -c client_min_messages=warning";
    if (!address.options.empty())
        options += " " + address.options;
    std::vector<const char*> keys = {
        "dbname",          "user", "host", "port", "options", "client_encoding", "connect_timeout",
        "application_name"};
    std::vector<const char*> values = {address.database.c_str(),
                                       address.user.c_str(),
                                       address.host.c_str(),
                                       address.port.c_str(),
                                       options.c_str(),
                                       "UTF8",
                                       "5",
                                       "pennrix"};
    if (address.password) {
        keys.push_back("password");
        values.push_back(address.password->c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* handle = PQconnectdbParams(keys.data(), values.data(), 0);
    if (handle == nullptr)
        throw DatabaseError("Keine Verbindung zum PostgreSQL-Server (kein Speicher)");
    if (PQstatus(handle) != CONNECTION_OK) {
        const std::string reason = trimmed(PQerrorMessage(handle));
        PQfinish(handle);
        throw DatabaseError("Keine Verbindung zum PostgreSQL-Server „" + address.host + ":" +
                            address.port + "“, Datenbank „" + address.database + "“: " + reason);
    }
    return std::make_unique<PostgresConnection>(handle);
}

}  // namespace pennrix::db
