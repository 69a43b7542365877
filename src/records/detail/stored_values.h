// Internal: binding record values to statements and reading them back in their stored forms.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"
#include "db/connection.h"
#include "records/choices.h"
#include "records/detail/prepared_statement.h"

namespace pennrix::records::detail {

// Each overload writes the stored form: booleans 1/0, dates "YYYY-MM-DD", timestamps in UTC text,
// decimals as decimal text (the column's numeric affinity turns "90.00" into 90 and "12.50" into
// 12.5), references and counts as integers, nothing as NULL.
void bind_value(PreparedStatement& statement, int index, std::int64_t value);
void bind_value(PreparedStatement& statement, int index, bool value);
void bind_value(PreparedStatement& statement, int index, const std::string& value);
void bind_value(PreparedStatement& statement, int index, const char* value);
void bind_value(PreparedStatement& statement, int index, const core::Decimal& value);
void bind_value(PreparedStatement& statement, int index, const core::Date& value);
void bind_value(PreparedStatement& statement, int index, const core::Timestamp& value);
void bind_value(PreparedStatement& statement, int index, Term value);
void bind_value(PreparedStatement& statement, int index, EntryType value);
void bind_value(PreparedStatement& statement, int index, std::nullopt_t);

// A list of ids bound as one value, for a condition written with db::id_list_match.
struct IdList {
    std::span<const std::int64_t> ids;
};
inline void bind_value(PreparedStatement& statement, int index, IdList list) {
    statement.bind_ids(index, list.ids);
}

template <class T>
void bind_value(PreparedStatement& statement, int index, const std::optional<T>& value) {
    if (value) {
        bind_value(statement, index, *value);
    } else {
        bind_value(statement, index, std::nullopt);
    }
}

template <class... Values>
void bind_all(PreparedStatement& statement, const Values&... values) {
    int index = 0;
    (bind_value(statement, ++index, values), ...);
}

// A stored value that cannot be read back (a hand-edited file, a foreign import): a term other
// than 1 and 2, an unknown entry type, a date, time or decimal that is no such thing.
class UnreadableValue : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A decimal column's value as read, before it is made a Decimal: nearly every stored value (a
// whole number, a short fraction) is a coefficient and its places, which cost nothing to keep and
// to hand to another thread; anything else is made a Decimal at once. Empty: no value.
class ReadDecimal {
  public:
    ReadDecimal() = default;
    static ReadDecimal scaled(std::int64_t coefficient, int places);
    explicit ReadDecimal(core::Decimal value);

    bool has_value() const { return m_places != NONE; }
    std::optional<core::Decimal> decimal() const;

  private:
    static constexpr int NONE = -1;
    static constexpr int OTHER = -2;  // m_other holds it

    std::int64_t m_coefficient = 0;
    int m_places = NONE;
    std::unique_ptr<core::Decimal> m_other;
};

// Reads the columns of the current row one after another, in the order of the SELECT.
// The rule for odd stored values: a decimal field that may be empty reads an unreadable value as
// no value (so it counts as not entered) and logs a warning; any other unreadable value throws
// UnreadableValue, which leaves the row out of lists (query_rows) and fails a single lookup.
class RowReader {
  public:
    // Reading starts at `first_column` (0 for the whole row).
    explicit RowReader(const PreparedStatement& statement, int first_column = 0)
        : RowReader(statement.statement(), first_column) {}
    explicit RowReader(const db::Statement& statement, int first_column = 0)
        : m_statement(statement), m_index(first_column) {}

    bool next_is_null() const;
    std::int64_t int64();
    std::optional<std::int64_t> optional_int64();
    bool boolean();
    std::string text();
    // The text into `into`, reusing its room.
    void text_into(std::string& into);
    core::Decimal decimal(int places);
    std::optional<core::Decimal> optional_decimal(int places);
    // As optional_decimal (with its warning), the Decimal left to whoever takes the value.
    ReadDecimal optional_read_decimal(int places);
    core::Date date();
    core::Timestamp timestamp();
    Term term();
    EntryType entry_type();

  private:
    const db::Statement& m_statement;
    int m_index = 0;
};

// The reader's next column into a record's member, by the member's type; `places` serves
// decimals only. Direct calls: no lookup by name, nothing built per value.
inline void read_field(RowReader& row, std::int64_t& value, int) {
    value = row.int64();
}
inline void read_field(RowReader& row, std::optional<std::int64_t>& value, int) {
    value = row.optional_int64();
}
inline void read_field(RowReader& row, bool& value, int) {
    value = row.boolean();
}
inline void read_field(RowReader& row, std::string& value, int) {
    value = row.text();
}
inline void read_field(RowReader& row, core::Decimal& value, int places) {
    value = row.decimal(places);
}
inline void read_field(RowReader& row, std::optional<core::Decimal>& value, int places) {
    value = row.optional_decimal(places);
}
inline void read_field(RowReader& row, core::Date& value, int) {
    value = row.date();
}
inline void read_field(RowReader& row, core::Timestamp& value, int) {
    value = row.timestamp();
}
inline void read_field(RowReader& row, Term& value, int) {
    value = row.term();
}
inline void read_field(RowReader& row, EntryType& value, int) {
    value = row.entry_type();
}

// Logs one warning about `count` rows left out of a list for unreadable values.
void warn_rows_left_out(std::size_t count, const std::string& first_reason);

// Runs a query with bound values and hands every row, read with `read(RowReader&)`, to
// `visit(row)` as it is stepped, until `visit` returns false; nothing is collected. A row with an
// unreadable value is left out, so that one odd row cannot take a whole list (and the page
// showing it) down; the rows left out are reported once per query in the log.
template <class Read, class Visit, class... Values>
void for_each_row(db::Connection& db, const std::string& sql, Read read, Visit visit,
                  const Values&... values) {
    PreparedStatement statement(db, sql);
    bind_all(statement, values...);
    std::size_t left_out = 0;
    std::string first_reason;
    while (statement.step()) {
        RowReader reader(statement);
        std::optional<decltype(read(reader))> row;
        try {
            row.emplace(read(reader));
        } catch (const UnreadableValue& unreadable) {
            if (left_out++ == 0)
                first_reason = unreadable.what();
            continue;
        }
        if (!visit(std::move(*row)))
            break;
    }
    if (left_out > 0)
        warn_rows_left_out(left_out, first_reason);
}

// Every row of a query as `for_each_row` reads it, collected in a list.
template <class Read, class... Values>
auto query_rows(db::Connection& db, const std::string& sql, Read read, const Values&... values) {
    std::vector<decltype(read(std::declval<RowReader&>()))> rows;
    for_each_row(
        db, sql, read,
        [&rows](auto&& row) {
            rows.push_back(std::forward<decltype(row)>(row));
            return true;
        },
        values...);
    return rows;
}

// The first row of a query, if any.
template <class Read, class... Values>
auto query_row(db::Connection& db, const std::string& sql, Read read, const Values&... values)
    -> std::optional<decltype(read(std::declval<RowReader&>()))> {
    PreparedStatement statement(db, sql);
    bind_all(statement, values...);
    if (!statement.step())
        return std::nullopt;
    RowReader reader(statement);
    return read(reader);
}

// Runs a changing statement with bound values; gives the number of rows changed.
template <class... Values>
int execute(db::Connection& db, const std::string& sql, const Values&... values) {
    PreparedStatement statement(db, sql);
    bind_all(statement, values...);
    return statement.exec();
}

// A single whole number from a query (COUNT, EXISTS).
template <class... Values>
std::int64_t query_int64(db::Connection& db, const std::string& sql, const Values&... values) {
    auto row = query_row(
        db, sql, [](RowReader& r) { return r.int64(); }, values...);
    return row.value_or(0);
}

}  // namespace pennrix::records::detail
