// Internal: binding record values to statements and reading them back in their stored forms.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"
#include "records/choices.h"

namespace pennrix::records::detail {

// Each overload writes the stored form: booleans 1/0, dates "YYYY-MM-DD", timestamps in UTC text,
// decimals as decimal text (the column's numeric affinity turns "90.00" into 90 and "12.50" into
// 12.5), references and counts as integers, nothing as NULL.
void bind_value(SQLite::Statement& statement, int index, std::int64_t value);
void bind_value(SQLite::Statement& statement, int index, bool value);
void bind_value(SQLite::Statement& statement, int index, const std::string& value);
void bind_value(SQLite::Statement& statement, int index, const char* value);
void bind_value(SQLite::Statement& statement, int index, const core::Decimal& value);
void bind_value(SQLite::Statement& statement, int index, const core::Date& value);
void bind_value(SQLite::Statement& statement, int index, const core::Timestamp& value);
void bind_value(SQLite::Statement& statement, int index, Term value);
void bind_value(SQLite::Statement& statement, int index, EntryType value);
void bind_value(SQLite::Statement& statement, int index, std::nullopt_t);

template <class T>
void bind_value(SQLite::Statement& statement, int index, const std::optional<T>& value) {
    if (value) {
        bind_value(statement, index, *value);
    } else {
        bind_value(statement, index, std::nullopt);
    }
}

template <class... Values>
void bind_all(SQLite::Statement& statement, const Values&... values) {
    int index = 0;
    (bind_value(statement, ++index, values), ...);
}

// Reads the columns of the current row one after another, in the order of the SELECT.
// Values that cannot be read back (a hand-edited file) throw std::runtime_error.
class RowReader {
  public:
    // Reading starts at `first_column` (0 for the whole row).
    explicit RowReader(SQLite::Statement& statement, int first_column = 0)
        : m_statement(statement), m_index(first_column) {}

    std::int64_t int64();
    std::optional<std::int64_t> optional_int64();
    bool boolean();
    std::string text();
    core::Decimal decimal(int places);
    std::optional<core::Decimal> optional_decimal(int places);
    core::Date date();
    core::Timestamp timestamp();
    Term term();
    EntryType entry_type();

  private:
    SQLite::Column next();

    SQLite::Statement& m_statement;
    int m_index = 0;
};

// Runs a query with bound values and reads every row with `read(RowReader&)`.
template <class Read, class... Values>
auto query_rows(SQLite::Database& db, const std::string& sql, Read read, const Values&... values) {
    SQLite::Statement statement(db, sql);
    bind_all(statement, values...);
    std::vector<decltype(read(std::declval<RowReader&>()))> rows;
    while (statement.executeStep()) {
        RowReader reader(statement);
        rows.push_back(read(reader));
    }
    return rows;
}

// The first row of a query, if any.
template <class Read, class... Values>
auto query_row(SQLite::Database& db, const std::string& sql, Read read, const Values&... values)
    -> std::optional<decltype(read(std::declval<RowReader&>()))> {
    SQLite::Statement statement(db, sql);
    bind_all(statement, values...);
    if (!statement.executeStep())
        return std::nullopt;
    RowReader reader(statement);
    return read(reader);
}

// Runs a changing statement with bound values; gives the number of rows changed.
template <class... Values>
int execute(SQLite::Database& db, const std::string& sql, const Values&... values) {
    SQLite::Statement statement(db, sql);
    bind_all(statement, values...);
    return statement.exec();
}

// A single whole number from a query (COUNT, EXISTS).
template <class... Values>
std::int64_t query_int64(SQLite::Database& db, const std::string& sql, const Values&... values) {
    auto row = query_row(
        db, sql, [](RowReader& r) { return r.int64(); }, values...);
    return row.value_or(0);
}

}  // namespace pennrix::records::detail
