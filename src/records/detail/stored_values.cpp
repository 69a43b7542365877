#include "records/detail/stored_values.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "core/log.h"

namespace pennrix::records::detail {

void bind_value(SQLite::Statement& statement, int index, std::int64_t value) {
    statement.bind(index, value);
}
void bind_value(SQLite::Statement& statement, int index, bool value) {
    statement.bind(index, static_cast<std::int64_t>(value ? 1 : 0));
}
void bind_value(SQLite::Statement& statement, int index, const std::string& value) {
    statement.bind(index, value);
}
void bind_value(SQLite::Statement& statement, int index, const char* value) {
    statement.bind(index, std::string(value));
}
void bind_value(SQLite::Statement& statement, int index, const core::Decimal& value) {
    statement.bind(index, value.str());
}
void bind_value(SQLite::Statement& statement, int index, const core::Date& value) {
    statement.bind(index, value.iso());
}
void bind_value(SQLite::Statement& statement, int index, const core::Timestamp& value) {
    statement.bind(index, value.stored());
}
void bind_value(SQLite::Statement& statement, int index, Term value) {
    statement.bind(index, static_cast<std::int64_t>(term_number(value)));
}
void bind_value(SQLite::Statement& statement, int index, EntryType value) {
    statement.bind(index, std::string(entry_type_value(value)));
}
void bind_value(SQLite::Statement& statement, int index, std::nullopt_t) {
    statement.bind(index);
}

namespace {

std::string describe(const SQLite::Column& column, const char* kind) {
    return fmt::format("unlesbarer Wert ({}) in Spalte {}: '{}'", kind, column.getName(),
                       column.getString());
}

[[noreturn]] void unreadable(const SQLite::Column& column, const char* kind) {
    throw UnreadableValue(describe(column, kind));
}

}  // namespace

SQLite::Column RowReader::next() {
    return m_statement.getColumn(m_index++);
}

std::int64_t RowReader::int64() {
    return next().getInt64();
}

std::optional<std::int64_t> RowReader::optional_int64() {
    SQLite::Column column = next();
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

bool RowReader::boolean() {
    return next().getInt64() != 0;
}

std::string RowReader::text() {
    return next().getString();
}

namespace {

// A real stored for decimal text ("12.50" is kept as 12.5 by the column's numeric affinity) lies
// next to a value with `places` digits; that value is taken directly when it is close enough for
// SQLite's 15-digit text of the real to round to the same digits (within a millionth of the last
// place, below 10^12 units of it). Anything else goes the way of the text.
std::optional<core::Decimal> decimal_from_real(double real, int places) {
    static constexpr double POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (places < 0 || places >= static_cast<int>(std::size(POWERS_OF_TEN)))
        return std::nullopt;
    const double scaled = real * POWERS_OF_TEN[places];
    if (!(std::fabs(scaled) < 1e12))
        return std::nullopt;
    const double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - whole) > 1e-6)
        return std::nullopt;
    return core::Decimal::scaled(static_cast<std::int64_t>(whole), places);
}

// The stored value with exactly `places` digits, rounded half up. A whole number is taken as it
// is (most stored grades, weights and percentages are whole); anything else reaches Decimal as
// SQLite's text of it, so a value never passes through a double on its way.
std::optional<core::Decimal> stored_decimal(const SQLite::Column& column, int places) {
    const int type = column.getType();
    if (type == SQLITE_INTEGER)
        return core::Decimal(column.getInt64()).quantize(places, core::Rounding::HalfUp);
    if (type == SQLITE_NULL)
        return std::nullopt;
    if (type == SQLITE_FLOAT) {
        if (auto value = decimal_from_real(column.getDouble(), places))
            return value;
    }
    // The text first, then its length in bytes (SQLite's order), read in place without a copy.
    const char* text = column.getText();
    auto value =
        core::Decimal::parse(std::string_view(text, static_cast<std::size_t>(column.getBytes())));
    if (!value)
        return std::nullopt;
    return value->quantize(places, core::Rounding::HalfUp);
}

}  // namespace

core::Decimal RowReader::decimal(int places) {
    SQLite::Column column = next();
    auto value = stored_decimal(column, places);
    if (!value)
        unreadable(column, "Dezimalzahl");
    return *value;
}

std::optional<core::Decimal> RowReader::optional_decimal(int places) {
    SQLite::Column column = next();
    if (column.isNull())
        return std::nullopt;
    auto value = stored_decimal(column, places);
    if (!value) {
        core::logger().warning(describe(column, "Dezimalzahl") + " wird als leer gelesen");
        return std::nullopt;
    }
    return value;
}

core::Date RowReader::date() {
    SQLite::Column column = next();
    auto value = core::Date::parse_iso(column.getString());
    if (!value)
        unreadable(column, "Datum");
    return *value;
}

core::Timestamp RowReader::timestamp() {
    SQLite::Column column = next();
    auto value = core::Timestamp::parse_stored(column.getString());
    if (!value)
        unreadable(column, "Zeitpunkt");
    return *value;
}

Term RowReader::term() {
    SQLite::Column column = next();
    auto value = term_from_number(column.getInt64());
    if (!value)
        unreadable(column, "Halbjahr");
    return *value;
}

EntryType RowReader::entry_type() {
    SQLite::Column column = next();
    auto value = entry_type_from_value(column.getString());
    if (!value)
        unreadable(column, "Eingabeart");
    return *value;
}

void warn_rows_left_out(std::size_t count, const std::string& first_reason) {
    core::logger().warning(fmt::format("{} Zeile(n) mit unlesbaren Werten übergangen, zuerst: {}",
                                       count, first_reason));
}

}  // namespace pennrix::records::detail
